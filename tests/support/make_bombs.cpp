// Writes the compressed bombs of bombs.h into the folder its argument names, each stream
// by its own library as its program would make it: zeros.<codec> and sgr.<codec>.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "support/bombs.h"
#include "support/compress.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bombs FOLDER\n");
        return 2;
    }
    std::string sgr;
    while (sgr.size() < sgr_stream_bytes) sgr += "\x1b[m";
    const std::pair<const char*, std::string> contents[] = {
        {"zeros", std::string(zeros_stream_bytes, '\0')}, {"sgr", sgr}};
    const std::pair<const char*, std::string (*)(const std::string&)> codecs[] = {
        {"gzip", gzip}, {"xz", xz}, {"bzip2", bzip2}, {"zstd", zstd}};
    for (const auto& [codec, compress] : codecs)
        for (const auto& [what, text] : contents) {
            const std::string path = std::string(argv[1]) + "/" + what + "." + codec;
            const std::string packed = compress(text);
            std::ofstream out(path, std::ios::binary);
            if (packed.empty() || !out.write(packed.data(), packed.size()) || !out.flush()) {
                std::fprintf(stderr, "make_bombs: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    return 0;
}
