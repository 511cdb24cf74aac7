/* popr-io-floor: the I/O floor of a popr run. It reads each input file to its
 * end in blocks of popr's input block size without looking at a byte, and
 * makes exactly the write calls popr must make: one per record, of the record
 * size, to a record file it creates, and, when the standard output is a
 * character device, one per console statement.
 *
 *   popr-io-floor STATEMENTS INPUT RECORD_FILE RECORD_SIZE RECORDS [INPUT ...]
 *
 * Plain C and only system calls: whatever popr spends beyond this program is
 * its own work. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

enum { BlockSize = 65536, MaxRecordSize = 4096 };

static char block[BlockSize];
static const char record[MaxRecordSize];

static int Fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 2) % 4 != 0) {
    fputs("usage: popr-io-floor STATEMENTS INPUT RECORD_FILE RECORD_SIZE RECORDS [INPUT ...]\n",
          stderr);
    return 2;
  }
  struct stat console;
  int device = fstat(1, &console) == 0 && S_ISCHR(console.st_mode);
  long long statements = atoll(argv[1]);
  for (int pass = 2; pass < argc; pass += 4) {
    long recordSize = atol(argv[pass + 2]);
    long long records = atoll(argv[pass + 3]);
    if (recordSize < 1 || recordSize > MaxRecordSize) return Fail("record size");
    int input = open(argv[pass], O_RDONLY | O_CLOEXEC);
    if (input < 0) return Fail(argv[pass]);
    int output = open(argv[pass + 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output < 0) return Fail(argv[pass + 1]);
    ssize_t count;
    while ((count = read(input, block, BlockSize)) > 0) {
    }
    if (count < 0) return Fail(argv[pass]);
    for (long long k = 0; k < records; ++k) {
      if (write(output, record, (size_t)recordSize) != recordSize) return Fail(argv[pass + 1]);
    }
    close(output);
    close(input);
  }
  if (device) {
    for (long long k = 0; k < statements; ++k) {
      if (write(1, "+", 1) != 1) return Fail("console");
    }
  }
  return 0;
}
