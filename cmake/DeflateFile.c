/* Writes the zlib stream (best compression) of one file: DeflateFile IN OUT.
   Built for the build itself; the engine embeds the output with EmbedFile.cmake. */
#include <stdio.h>
#include <stdlib.h>
#include <zlib.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) {
    perror(argv[1]);
    return 1;
  }
  size_t size = 0, capacity = 1 << 20;
  unsigned char* data = malloc(capacity);
  for (;;) {
    if (!data) return 1;
    size_t n = fread(data + size, 1, capacity - size, in);
    size += n;
    if (n == 0) break;
    if (size == capacity) data = realloc(data, capacity *= 2);
  }
  fclose(in);
  uLongf outSize = compressBound(size);
  unsigned char* out = malloc(outSize);
  if (!out || compress2(out, &outSize, data, size, Z_BEST_COMPRESSION) != Z_OK) return 1;
  FILE* f = fopen(argv[2], "wb");
  if (!f || fwrite(out, 1, outSize, f) != outSize || fclose(f) != 0) {
    perror(argv[2]);
    return 1;
  }
  free(out);
  free(data);
  return 0;
}
