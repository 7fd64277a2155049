// Build step: what fontconfig learns of a face when it reads the file (its
// names, style, weight, characters, languages), written once as the text
// form of its pattern, so that the launcher hands fontconfig its faces
// without fontconfig reading them through at every start.
//
//   face_pattern FACE.ttf NAME OUT.cpp
//
// OUT.cpp defines `const char NAME[]` in brenvale::resources.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FACE.ttf NAME OUT.cpp\n", argv[0]);
    return 2;
  }
  int count = 0;
  FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(argv[1]), 0, nullptr, &count);
  if (face == nullptr) {
    std::fprintf(stderr, "%s: fontconfig cannot read this face\n", argv[1]);
    return 1;
  }
  // The file is the launcher's memory file, named at start.
  FcPatternDel(face, FC_FILE);
  FcChar8* text = FcNameUnparse(face);
  FcPatternDestroy(face);
  if (text == nullptr) return 1;
  std::string escaped;
  for (const FcChar8* p = text; *p != 0; ++p) {
    if (*p == '\\' || *p == '"') escaped += '\\';
    escaped += static_cast<char>(*p);
  }
  FcStrFree(text);
  FILE* out = std::fopen(argv[3], "w");
  if (out == nullptr) return 1;
  std::fprintf(out,
               "// Generated from %s by tools/FacePattern.cpp; do not edit.\n"
               "namespace brenvale::resources {\nextern const char %s[] = \"%s\";\n}\n",
               argv[1], argv[2], escaped.c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}
