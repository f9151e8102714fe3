/* Preloaded into the GL test processes (LD_PRELOAD): once every other exit
 * handler has run (ours is registered before the program's own, so it runs
 * after them), the process must be down to its main thread. A GL context or
 * driver state left alive keeps the driver's worker threads running, and a
 * leak check at exit then races them; this makes the process fail at once,
 * naming the threads, instead of failing now and then under load. */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kExitThreadsStatus = 70 };

static void checkThreads(void) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == NULL) return;
  char names[512] = "";
  int count = 0;
  const struct dirent* entry;
  while ((entry = readdir(tasks)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    ++count;
    char path[64], name[32] = "?";
    snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
    FILE* comm = fopen(path, "r");
    if (comm != NULL) {
      if (fgets(name, sizeof name, comm) != NULL) name[strcspn(name, "\n")] = '\0';
      fclose(comm);
    }
    if (strlen(names) + strlen(name) + 3 < sizeof names) {
      if (names[0] != '\0') strcat(names, ", ");
      strcat(names, name);
    }
  }
  closedir(tasks);
  if (count > 1) {
    fprintf(stderr, "exit: %d threads still running after the exit handlers (%s)\n", count,
            names);
    fflush(stderr);
    _exit(kExitThreadsStatus);
  }
}

__attribute__((constructor)) static void registerCheck(void) { atexit(checkThreads); }
