/* textcopy IN OUT: the floor of a text-mode copy. Reads through a 64 KiB
 * buffer turning CR LF into LF, and writes through a 64 KiB buffer turning
 * LF into CR LF, byte by byte as a C library's text mode does. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { size = 64 * 1024 };

static unsigned char out[size];
static size_t used;
static FILE *output;

static void put(unsigned char c) {
  if (used == size) {
    fwrite(out, 1, used, output);
    used = 0;
  }
  out[used++] = c;
}

static void put_text(unsigned char c) {
  if (c == '\n') put('\r');
  put(c);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: textcopy IN OUT\n");
    return 2;
  }
  FILE *input = fopen(argv[1], "rb");
  output = fopen(argv[2], "wb");
  if (!input || !output) {
    perror("textcopy");
    return 1;
  }
  setvbuf(input, NULL, _IONBF, 0);
  setvbuf(output, NULL, _IONBF, 0);
  static unsigned char in[size];
  int held_cr = 0;
  size_t got;
  while ((got = fread(in, 1, size, input)) > 0) {
    for (size_t i = 0; i < got; ++i) {
      unsigned char c = in[i];
      if (held_cr) {
        held_cr = 0;
        if (c == '\n') {
          put_text('\n');
          continue;
        }
        put_text('\r');
      }
      if (c == '\r') {
        held_cr = 1;
      } else {
        put_text(c);
      }
    }
  }
  if (held_cr) put_text('\r');
  fwrite(out, 1, used, output);
  fclose(input);
  return fclose(output) == 0 ? 0 : 1;
}
