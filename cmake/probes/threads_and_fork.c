/* Starts a thread and forks a child, the two things the tests do that some
   user-mode emulators cannot: prints "ok" when both come back. */
#include <pthread.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

static void *echo(void *p) { return p; }

int main(void) {
    pthread_t t;
    int status = 0;
    if (pthread_create(&t, 0, echo, 0) != 0 || pthread_join(t, 0) != 0) return 1;
    pid_t child = fork();
    if (child == 0) _exit(7);
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 7)
        return 1;
    puts("ok");
    return 0;
}
