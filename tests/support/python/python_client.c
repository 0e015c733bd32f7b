/* python3 as the test programs run it. With DVX_PYTHON_POOL naming a folder
 * (scripts/test sets it), a script or a -c program goes to a Python server
 * that has the test oracles' libraries (openpyxl, xlrd, ...) imported once
 * for the whole run and runs the scripts in workers forked from it, many
 * scripts each (forkserver.py beside this file): importing openpyxl alone
 * takes longer than most of the scripts run.
 * The script gets this process's arguments, folder, environment and standard
 * streams, and its exit status comes back as this process's.
 *
 * Without DVX_PYTHON_POOL, with interpreter options, or when no server can be
 * started, the real python3 runs the command as it stands. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#ifndef DVX_PYTHON_SERVER
#error "DVX_PYTHON_SERVER names forkserver.py"
#endif

static const char kPython[] = "/usr/bin/python3";

extern char** environ;

static void run_real(char** argv) {
  argv[0] = (char*)kPython;
  execv(kPython, argv);
  perror(kPython);
  _exit(127);
}

/* The variables that make one server's interpreter differ from another's:
 * each set of them has a server of its own. */
static uint64_t server_key(void) {
  static const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG", "PYTHONPATH", "PYTHONIOENCODING",
                                      "PYTHONUTF8", "PYTHONHASHSEED", "PYTHONWARNINGS"};
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    const char* value = getenv(names[i]);
    const char* p = value ? value : "\x01";
    for (; *p; ++p) hash = (hash ^ (unsigned char)*p) * 1099511628211ull;
    hash = (hash ^ 0xff) * 1099511628211ull;
  }
  return hash;
}

static int connect_to(const char* path) {
  struct sockaddr_un address = {.sun_family = AF_UNIX};
  if (strlen(path) >= sizeof address.sun_path) return -1;
  strcpy(address.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, (struct sockaddr*)&address, sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

/* Starts the server for socket_path and waits until it answers; one client
 * starts it while the others wait on the lock. */
static int start_server(const char* pool, const char* socket_path) {
  char lock_path[4096 + 8];
  snprintf(lock_path, sizeof lock_path, "%s.lock", socket_path);
  const int lock = open(lock_path, O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return -1;
  int fd = connect_to(socket_path);
  if (fd < 0) {
    unlink(socket_path);
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      /* The server outlives this caller: it keeps none of its files or pipes. */
      closefrom(3);
      execl(kPython, kPython, DVX_PYTHON_SERVER, socket_path, pool, (char*)NULL);
      _exit(127);
    }
    if (child > 0) {
      /* A cold start imports the libraries: a few seconds on a busy machine. */
      for (int i = 0; i < 600 && fd < 0; ++i) {
        struct timespec pause = {0, 50 * 1000 * 1000};
        nanosleep(&pause, NULL);
        fd = connect_to(socket_path);
      }
    }
  }
  close(lock);
  return fd;
}

static int send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

/* The request: its length, then the folder, the argument count, the
 * arguments and the environment as NUL-ended strings; the standard streams
 * go with the first bytes. */
static int send_request(int fd, int argc, char** argv) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return -1;
  char count[16];
  snprintf(count, sizeof count, "%d", argc - 1);
  size_t size = strlen(cwd) + 1 + strlen(count) + 1;
  for (int i = 1; i < argc; ++i) size += strlen(argv[i]) + 1;
  for (char** e = environ; *e; ++e) size += strlen(*e) + 1;
  char* body = malloc(size + 4);
  if (!body) return -1;
  char* at = body + 4;
  const uint32_t length = (uint32_t)size;
  memcpy(body, &length, 4);
#define PUT(s) (at = stpcpy(at, (s)) + 1)
  PUT(cwd);
  PUT(count);
  for (int i = 1; i < argc; ++i) PUT(argv[i]);
  for (char** e = environ; *e; ++e) PUT(*e);
#undef PUT

  int streams[3] = {0, 1, 2};
  char control[CMSG_SPACE(sizeof streams)];
  memset(control, 0, sizeof control);
  struct iovec first = {.iov_base = body, .iov_len = 4};
  struct msghdr message = {.msg_iov = &first, .msg_iovlen = 1, .msg_control = control,
                           .msg_controllen = sizeof control};
  struct cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof streams);
  memcpy(CMSG_DATA(rights), streams, sizeof streams);
  ssize_t sent;
  do sent = sendmsg(fd, &message, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  const int result = sent == 4 ? send_all(fd, body + 4, size) : -1;
  free(body);
  return result;
}

int main(int argc, char** argv) {
  const char* pool = getenv("DVX_PYTHON_POOL");
  /* Scripts and -c programs only: interpreter options run as they are. */
  if (!pool || !*pool || argc < 2 || (argv[1][0] == '-' && strcmp(argv[1], "-c") != 0) ||
      (strcmp(argv[1], "-c") == 0 && argc < 3))
    run_real(argv);
  char socket_path[4096];
  snprintf(socket_path, sizeof socket_path, "%s/python-%016llx.sock", pool, (unsigned long long)server_key());
  int fd = connect_to(socket_path);
  if (fd < 0) fd = start_server(pool, socket_path);
  if (fd < 0 || send_request(fd, argc, argv) != 0) {
    /* Nothing ran yet: the real interpreter runs it. */
    if (fd >= 0) close(fd);
    run_real(argv);
  }
  int32_t status;
  size_t got = 0;
  while (got < sizeof status) {
    const ssize_t n = recv(fd, (char*)&status + got, sizeof status - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fprintf(stderr, "python3: the script's process ended without an exit status\n");
      return 70;
    }
    got += (size_t)n;
  }
  return status;
}
