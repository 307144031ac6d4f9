// shaderembed: turns a folder of our own GLSL files into a C++ table for the
// render device's text stores. Each entry holds the base64 of the file's
// name and the base64 of one zlib stream of its bytes, comments left out.
//
//   shaderembed --manifest <file> --root <folder> --output <file.cpp>
//               --namespace <ns> --function <name> [--require-all]
//               [--allow-unresolved]
//
// The manifest lists the names in id order, one a line ('#' starts a
// comment line). The build fails when that order is not byte order, when an
// include names no manifest file, when includes form a cycle (the store's
// expansion would never end), or when the folder holds a file the manifest
// does not list. A listed name without a file is embedded empty and
// reported, unless --require-all makes that an error. --allow-unresolved
// keeps unknown and unterminated includes (test fixtures exercise them).
//
// The include scan is the store's own: "#include" anywhere, the name between
// the next double quote and the one after it. It reads the text as embedded:
// comments are taken out first (the program carries the texts minified), so
// a directive inside a comment is no directive.

#include <zlib.h>

#include "shaderembed/GlslComments.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string manifest;
    std::string root;
    std::string output;
    std::string nameSpace;
    std::string function;
    bool requireAll = false;
    bool allowUnresolved = false;
};

struct Entry {
    std::string name;
    bool present = false;
    std::string content;
    std::vector<std::string> includes;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "shaderembed: error: %s\n", message.c_str());
    std::exit(1);
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](std::string& out) {
            if (i + 1 >= argc) Fail(arg + " needs a value");
            out = argv[++i];
        };
        if (arg == "--manifest") {
            value(options.manifest);
        } else if (arg == "--root") {
            value(options.root);
        } else if (arg == "--output") {
            value(options.output);
        } else if (arg == "--namespace") {
            value(options.nameSpace);
        } else if (arg == "--function") {
            value(options.function);
        } else if (arg == "--require-all") {
            options.requireAll = true;
        } else if (arg == "--allow-unresolved") {
            options.allowUnresolved = true;
        } else {
            Fail("unknown option " + arg);
        }
    }
    return !options.manifest.empty() && !options.root.empty() && !options.output.empty() &&
           !options.nameSpace.empty() && !options.function.empty();
}

bool ReadFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

// Names become comments and string literals of the generated source and
// paths below the root: plain relative paths of printable ASCII only.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (const char c : name) {
        if (c < 0x21 || c > 0x7e || c == '"' || c == '\\' || c == '*') return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::string> ReadManifest(const std::string& path) {
    std::string text;
    if (!ReadFile(path, text)) Fail("cannot read manifest " + path);
    std::vector<std::string> names;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (!IsPlainName(line)) {
            Fail(path + ":" + std::to_string(number) + ": not a plain relative name: " + line);
        }
        if (!names.empty() && !(names.back() < line)) {
            Fail(path + ":" + std::to_string(number) + ": \"" + line + "\" is not after \"" +
                 names.back() + "\" in byte order; ids must follow the byte order of the names");
        }
        names.push_back(line);
    }
    if (names.empty()) Fail("manifest " + path + " lists no names");
    return names;
}

// The directives as the store finds them; false for one without an opening
// or closing quote.
bool ScanIncludes(const std::string& text, std::vector<std::string>& names, std::string& problem) {
    static const std::string Directive = "#include";
    std::size_t position = 0;
    while ((position = text.find(Directive, position)) != std::string::npos) {
        const std::size_t open = text.find('"', position + Directive.size());
        if (open == std::string::npos) {
            problem = "an #include without a quoted name";
            return false;
        }
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos) {
            problem = "an #include whose name has no closing quote";
            return false;
        }
        names.push_back(text.substr(open + 1, close - open - 1));
        position = close + 1;
    }
    return true;
}

void CheckCycles(const std::vector<Entry>& entries, const std::map<std::string, std::size_t>& ids) {
    enum class Mark { None, Open, Done };
    std::vector<Mark> marks(entries.size(), Mark::None);
    std::vector<std::size_t> path;
    // Iterative depth-first search: each frame is (entry, next include).
    for (std::size_t start = 0; start < entries.size(); ++start) {
        if (marks[start] != Mark::None) continue;
        std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
        marks[start] = Mark::Open;
        path.assign(1, start);
        while (!stack.empty()) {
            auto& [id, next] = stack.back();
            if (next == entries[id].includes.size()) {
                marks[id] = Mark::Done;
                stack.pop_back();
                path.pop_back();
                continue;
            }
            const auto found = ids.find(entries[id].includes[next++]);
            if (found == ids.end()) continue;
            const std::size_t target = found->second;
            if (marks[target] == Mark::Open) {
                std::string cycle;
                bool inCycle = false;
                for (const std::size_t step : path) {
                    inCycle = inCycle || step == target;
                    if (inCycle) cycle += entries[step].name + " -> ";
                }
                Fail("includes form a cycle: " + cycle + entries[target].name);
            }
            if (marks[target] == Mark::None) {
                marks[target] = Mark::Open;
                path.push_back(target);
                stack.emplace_back(target, 0);
            }
        }
    }
}

void CheckUnlisted(const Options& options, const std::map<std::string, std::size_t>& ids) {
    const fs::path root(options.root);
    std::error_code error;
    const fs::path manifest = fs::weakly_canonical(options.manifest, error);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        if (fs::weakly_canonical(item.path(), error) == manifest) continue;
        const std::string name = item.path().lexically_relative(root).generic_string();
        if (ids.find(name) == ids.end()) {
            Fail(options.root + " holds " + name + ", which the manifest does not list");
        }
    }
}

std::string Base64(const std::string& bytes) {
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const auto byte = [&](std::size_t k) {
            return k < left ? static_cast<unsigned char>(bytes[i + k]) : 0u;
        };
        const unsigned group = byte(0) << 16 | byte(1) << 8 | byte(2);
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += left > 1 ? Alphabet[group >> 6 & 63] : '=';
        out += left > 2 ? Alphabet[group & 63] : '=';
    }
    return out;
}

// One zlib stream: two-byte header, deflate data, Adler-32 trailer.
std::string Compress(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(bytes.data()),
                                 static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION);
    if (result != Z_OK) Fail("zlib could not compress (" + std::to_string(result) + ")");
    out.resize(size);
    return out;
}

void WriteLiteral(std::ostream& out, const std::string& text) {
    constexpr std::size_t LineCharacters = 96;
    if (text.empty()) {
        out << "        \"\",\n";
        return;
    }
    for (std::size_t i = 0; i < text.size(); i += LineCharacters) {
        out << "        \"" << text.substr(i, LineCharacters) << '"';
        out << (i + LineCharacters >= text.size() ? ",\n" : "\n");
    }
}

std::string Generate(const Options& options, const std::vector<Entry>& entries) {
    std::ostringstream out;
    const fs::path manifest(options.manifest);
    out << "// Generated by shaderembed from "
        << (manifest.parent_path().filename() / manifest.filename()).generic_string()
        << "; edit the GLSL files, not this.\n"
        << "#include \"hal/render/EmbeddedTextTable.h\"\n\n"
        << "namespace " << options.nameSpace << " {\n\n"
        // The tables are the function's own, so two generated files can
        // share one unity batch.
        << "const EmbeddedTextTable& " << options.function << "() {\n"
        << "    static constexpr const char* Names[] = {\n";
    for (const Entry& entry : entries) {
        out << "        \"" << Base64(entry.name) << "\",  // " << entry.name << '\n';
    }
    out << "    };\n\n    static constexpr const char* Contents[] = {\n";
    for (const Entry& entry : entries) {
        out << "        // " << entry.name << (entry.present ? "" : " (no file yet)") << '\n';
        WriteLiteral(out, Base64(Compress(entry.content)));
    }
    out << "    };\n\n"
        << "    static constexpr EmbeddedTextTable table{Names, Contents, " << entries.size()
        << "};\n    return table;\n}\n\n"
        << "}  // namespace " << options.nameSpace << '\n';
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: shaderembed --manifest <file> --root <folder> --output <file.cpp> "
                     "--namespace <ns> --function <name> [--require-all] [--allow-unresolved]\n");
        return 2;
    }

    const std::vector<std::string> names = ReadManifest(options.manifest);
    std::map<std::string, std::size_t> ids;
    std::vector<Entry> entries(names.size());
    std::vector<std::string> missing;
    for (std::size_t id = 0; id < names.size(); ++id) {
        Entry& entry = entries[id];
        entry.name = names[id];
        ids.emplace(entry.name, id);
        const fs::path path = fs::path(options.root) / entry.name;
        if (!fs::exists(path)) {
            missing.push_back(entry.name);
            continue;
        }
        std::string source;
        if (!ReadFile(path, source)) Fail("cannot read " + path.string());
        if (!mrth::tools::StripGlslComments(source, entry.content))
            Fail(entry.name + ": a comment that does not end");
        entry.present = true;
        std::string problem;
        if (!ScanIncludes(entry.content, entry.includes, problem) && !options.allowUnresolved) {
            Fail(entry.name + ": " + problem);
        }
    }
    for (const Entry& entry : entries) {
        for (const std::string& include : entry.includes) {
            if (ids.find(include) == ids.end() && !options.allowUnresolved) {
                Fail(entry.name + ": #include \"" + include + "\" names no manifest file");
            }
        }
    }
    CheckCycles(entries, ids);
    CheckUnlisted(options, ids);
    if (!missing.empty()) {
        if (options.requireAll) Fail(missing.front() + " is listed but has no file");
        std::printf("shaderembed: %zu of %zu names in %s have no file yet (embedded empty):\n",
                    missing.size(), names.size(), options.manifest.c_str());
        for (const std::string& name : missing) std::printf("  %s\n", name.c_str());
    }

    std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
    out << Generate(options, entries);
    if (!out.flush()) Fail("cannot write " + options.output);
    return 0;
}
