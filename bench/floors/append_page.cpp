// Floor of the page append: what the job cannot do without, which is to load
// the page, encode it, and write one copy of the multipage file with the
// encoded page after it. The copy is not a valid multipage file (joining the
// page's directory is the job's own small work), so its bytes are not
// compared with imbrix's.
#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  const auto format = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[1]));
  FIBITMAP* page = FreeImage_Load(format, argv[3], 0);
  if (page == nullptr) return 2;
  FIMEMORY* memory = FreeImage_OpenMemory();
  if (!FreeImage_SaveToMemory(format, page, memory, 0)) return 2;
  FreeImage_Unload(page);
  BYTE* encoded = nullptr;
  DWORD encodedSize = 0;
  FreeImage_AcquireMemory(memory, &encoded, &encodedSize);

  const std::string copy = std::string(argv[2]) + ".copy";
  FILE* in = std::fopen(argv[2], "rb");
  FILE* out = std::fopen(copy.c_str(), "wb");
  if (in == nullptr || out == nullptr) return 2;
  static char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    if (std::fwrite(buffer, 1, got, out) != got) return 2;
  }
  const bool written = std::fwrite(encoded, 1, encodedSize, out) == encodedSize;
  std::fclose(in);
  FreeImage_CloseMemory(memory);
  if (std::fclose(out) != 0 || !written) return 2;
  return std::rename(copy.c_str(), argv[2]) == 0 ? 0 : 2;
}
