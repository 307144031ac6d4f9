/*
 * Builds a small cache from a seed, writes it to a folder as container files with a text manifest,
 * and reads such a folder back. Building works from the inside out: files are packed into group
 * containers, whose CRCs go into the archive's index, and the CRCs of the index containers go into
 * the master index. The manifest lists the names, keys, lengths and CRCs to expect. Reading
 * restores those and the raw containers, but neither the file contents nor the index's group list.
 */
#include "cachebuilder/SampleCache.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/GroupCipher.h"

namespace mrth::test {
namespace {

// The settings of one archive that do not depend on the seed. Plans fills the fields by position,
// so their order matters.
struct ArchivePlan {
    std::int32_t id;
    std::uint8_t protocol;
    bool named;
    CountForm countForm;
    Compression indexCompression;
    Compression groupCompression;
    std::uint32_t firstGap;  // added before the first group id
    std::uint32_t largeGap;  // one gap this wide between two groups (0: none)
    bool enciphered;
};

// Archive 3 keys most groups; archive 1 lists one group without files.
const ArchivePlan Plans[] = {
    {0, 5, false, CountForm::Shortest, Compression::None, Compression::None, 0, 0, false},
    {1, 6, true, CountForm::Shortest, Compression::Gzip, Compression::Gzip, 2, 0, false},
    {2, 7, true, CountForm::Shortest, Compression::Bzip2, Compression::Bzip2, 1, 40000, false},
    {3, 7, false, CountForm::Wide, Compression::Lzma, Compression::Lzma, 0, 0, true},
};

std::string GroupName(std::int32_t archive, std::int32_t group) {
    // Accented letters exercise the code page 1252 case table, spaces the
    // manifest's name field.
    return (group % 3 == 0 ? "Élan " : "group_") + std::to_string(archive) + "_" +
           std::to_string(group);
}

// Group 4 gives "File 4.2" for file 2 and "ŠTEP4.3" for file 3.
std::string FileName(std::int32_t group, std::int32_t file) {
    return (file % 2 == 0 ? "File " : "ŠTEP") + std::to_string(group) + "." + std::to_string(file);
}

// Writes no "0x" prefix, which std::from_chars() would not accept when the manifest is read back.
std::string Hex(std::uint32_t value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
               std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Testing after write() also catches a failed open, since such a stream stays in its failed
    // state.
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
              std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    // Stream buffer iterators take the bytes as they are, without skipping white space. An empty
    // file gives an empty vector, not an error.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A manifest line's name: the rest of the line after one space, spaces and
// all ("-" for none).
void ReadName(std::istringstream& fields, std::string& name) {
    // A missing space marks the line as failed, which the caller tests. So does a space with
    // nothing after it, because getline() fails when it extracts nothing; that is why an absent
    // name has to be written as "-".
    if (fields.get() != ' ') fields.setstate(std::ios::failbit);
    std::getline(fields, name);
    if (name == "-") name.clear();
}

}  // namespace

SampleCache BuildSampleCache(const SampleCacheOptions& options) {
    SampleCache cache;
    cache.seed = options.seed;
    // All random values come from this one generator, so adding, dropping or moving a draw changes
    // what a given seed produces from there on.
    SeededRandom random(options.seed);
    std::vector<MasterEntry> master;
    for (const ArchivePlan& plan : Plans) {
        // The reference is good for this round only, as the next emplace_back() may move the
        // archives.
        SampleArchive& archive = cache.archives.emplace_back();
        archive.id = plan.id;
        archive.index.protocol = plan.protocol;
        // Protocol 5 gets revision 0 and draws no random number.
        archive.index.revision =
            plan.protocol >= 6 ? static_cast<std::int32_t>(random.below(100000)) : 0;
        archive.index.named = plan.named;
        archive.index.countForm = plan.countForm;

        std::uint32_t groupId = plan.firstGap;
        for (std::uint32_t g = 0; g < options.groupsPerArchive; ++g) {
            if (g > 0) groupId += random.between(1, 3);
            // With 9 groups the wide gap comes before g = 4. With a single group the half is 0, so
            // the gap is added ahead of that group.
            if (g == options.groupsPerArchive / 2 && plan.largeGap != 0) groupId += plan.largeGap;
            const auto id = static_cast<std::int32_t>(groupId);
            IndexGroup& group = archive.index.groups.emplace_back();
            group.id = groupId;
            group.version = static_cast<std::int32_t>(random.below(5000));
            const std::string groupName = plan.named ? GroupName(plan.id, id) : "";
            if (plan.named) group.nameHash = tarnwick::archiveNameHash(groupName);

            // This group has an index entry and a container like the others, but no files. It
            // appears only when groupsPerArchive is at least 2.
            const bool empty = plan.id == 1 && g == 1;
            const std::uint32_t fileCount = empty ? 0 : random.between(1, options.maxFilesPerGroup);
            std::vector<std::vector<std::uint8_t>> files;
            // File ids start at 0 or 1 and may skip values, so a file's position in files is not
            // its id.
            std::uint32_t fileId = random.below(2);
            for (std::uint32_t f = 0; f < fileCount; ++f) {
                if (f > 0) fileId += random.between(1, 2);
                const auto fid = static_cast<std::int32_t>(fileId);
                IndexFile& file = group.files.emplace_back();
                file.id = fileId;
                SampleFile& sample = cache.files.emplace_back();
                sample.archive = plan.id;
                sample.group = id;
                sample.file = fid;
                if (plan.named) {
                    sample.name = FileName(id, fid);
                    file.nameHash = tarnwick::archiveNameHash(sample.name);
                }
                // The + 1 lets a file reach maxFileBytes itself; a length of 0 is possible too.
                sample.data = random.payload(random.below(options.maxFileBytes + 1));
                sample.length = static_cast<std::uint32_t>(sample.data.size());
                sample.crc = Crc32(sample.data.data(), sample.data.size());
                files.push_back(sample.data);
            }
            cache.groups.push_back({plan.id, id, groupName, fileCount});

            const std::uint32_t chunks = random.between(1, 4);
            std::vector<std::uint8_t> container =
                BuildContainer(plan.groupCompression, BuildGroupData(files, chunks, random.next()));
            // Every fourth group of a keyed archive stays in clear.
            if (plan.enciphered && g % 4 != 3) {
                // Braced values are evaluated from left to right, so the four draws fill the key
                // in a fixed order, which function arguments would not promise. Setting the lowest
                // bit of the first word means a key is never four zeros.
                const tarnwick::XteaKey key{static_cast<std::uint32_t>(random.next()) | 1,
                                            static_cast<std::uint32_t>(random.next()),
                                            static_cast<std::uint32_t>(random.next()),
                                            static_cast<std::uint32_t>(random.next())};
                tarnwick::xteaEncipherGroup(container, key);
                archive.keys[id] = key;
            }
            // Taken after the enciphering, so the index holds the CRC of the bytes as they are
            // stored. It must also come before the container is moved away.
            group.crc = Crc32(container.data(), container.size());
            archive.groups[id] = std::move(container);
        }
        // The index can be encoded only now, when the loop has filled in the id, version and CRC
        // of each group.
        archive.indexContainer = BuildContainer(plan.indexCompression, EncodeIndex(archive.index));
        // The entry is given no archive id, so its position stands for it: Plans has to list ids 0
        // to 3 in order.
        master.push_back({Crc32(archive.indexContainer.data(), archive.indexContainer.size()),
                          random.below(1000)});
    }
    cache.masterIndex = BuildMasterIndex(master);
    return cache;
}

// Master and index containers go to folder 255, and each group to a file named after its id in its
// archive's folder. The manifest is written last, so a failure part way through a fresh folder
// leaves files behind but no manifest, and ReadSampleCache() refuses the folder.
bool WriteSampleCache(const SampleCache& cache, const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::path root(folder);
    fs::create_directories(root / "255", code);
    // The error code is tested rather than the result, which is also false when the folder already
    // exists.
    if (code) {
        error = "cannot create " + (root / "255").string() + ": " + code.message();
        return false;
    }
    if (!WriteFile(root / "255" / "255.dat", cache.masterIndex, error)) return false;

    std::ostringstream manifest;
    manifest << "# sample cache, seed " << cache.seed << "\n";
    for (const SampleArchive& archive : cache.archives) {
        // The protocol is cast because a std::uint8_t would be streamed as a character. The
        // archive line goes out before the archive's keys, which the reader attaches to an archive
        // it already knows.
        manifest << "archive " << archive.id << ' ' << int(archive.index.protocol) << ' '
                 << (archive.index.named ? 1 : 0) << "\n";
        if (!WriteFile(root / "255" / (std::to_string(archive.id) + ".dat"), archive.indexContainer,
                       error)) {
            return false;
        }
        const fs::path groups = root / std::to_string(archive.id);
        fs::create_directories(groups, code);
        if (code) {
            error = "cannot create " + groups.string() + ": " + code.message();
            return false;
        }
        for (const auto& [group, container] : archive.groups) {
            if (!WriteFile(groups / (std::to_string(group) + ".dat"), container, error))
                return false;
        }
        for (const auto& [group, key] : archive.keys) {
            manifest << "key " << archive.id << ' ' << group << ' ' << key[0] << ' ' << key[1]
                     << ' ' << key[2] << ' ' << key[3] << "\n";
        }
    }
    for (const SampleGroup& group : cache.groups) {
        // The name comes last because it may contain spaces and is read to the end of the line.
        manifest << "group " << group.archive << ' ' << group.group << ' ' << group.fileCount << ' '
                 << (group.name.empty() ? "-" : group.name) << "\n";
    }
    for (const SampleFile& file : cache.files) {
        manifest << "file " << file.archive << ' ' << file.group << ' ' << file.file << ' '
                 << file.length << ' ' << Hex(file.crc) << ' '
                 << (file.name.empty() ? "-" : file.name) << "\n";
    }
    const std::string text = manifest.str();
    return WriteFile(root / "manifest.txt", std::vector<std::uint8_t>(text.begin(), text.end()),
                     error);
}

// The manifest is parsed in full before the group containers are read, since it says which ones to
// expect. The cache is emptied first, and after a failure it holds whatever was read up to that
// point.
bool ReadSampleCache(const std::string& folder, SampleCache& cache, std::string& error) {
    namespace fs = std::filesystem;
    cache = {};
    const fs::path root(folder);
    std::vector<std::uint8_t> manifestBytes;
    if (!ReadFile(root / "manifest.txt", manifestBytes, error)) return false;
    if (!ReadFile(root / "255" / "255.dat", cache.masterIndex, error)) return false;
    std::istringstream manifest(std::string(manifestBytes.begin(), manifestBytes.end()));
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        // Blank lines and comments are passed over. The seed stands in a comment, so it is not
        // restored.
        if (kind.empty() || kind[0] == '#') continue;
        if (kind == "archive") {
            SampleArchive& archive = cache.archives.emplace_back();
            // Read as an int because extracting into a std::uint8_t would take the character: "7"
            // would become 55.
            int protocol = 0;
            int named = 0;
            fields >> archive.id >> protocol >> named;
            archive.index.protocol = static_cast<std::uint8_t>(protocol);
            archive.index.named = named != 0;
        } else if (kind == "key") {
            std::int32_t archive = 0;
            std::int32_t group = 0;
            tarnwick::XteaKey key{};
            fields >> archive >> group >> key[0] >> key[1] >> key[2] >> key[3];
            for (SampleArchive& a : cache.archives) {
                if (a.id == archive) a.keys[group] = key;
            }
        } else if (kind == "group") {
            SampleGroup& group = cache.groups.emplace_back();
            fields >> group.archive >> group.group >> group.fileCount;
            ReadName(fields, group.name);
        } else if (kind == "file") {
            SampleFile& file = cache.files.emplace_back();
            std::string crc;
            fields >> file.archive >> file.group >> file.file >> file.length >> crc;
            const auto parsed = std::from_chars(crc.data(), crc.data() + crc.size(), file.crc, 16);
            // from_chars() stops at the first character that is not a hex digit, so the end is
            // compared too: "12xz" would otherwise pass as 0x12. The failure is put on the stream
            // to reach the common test below.
            if (parsed.ec != std::errc() || parsed.ptr != crc.data() + crc.size())
                fields.setstate(std::ios::failbit);
            ReadName(fields, file.name);
        } else {
            error = "unknown manifest line: " + line;
            return false;
        }
        // One test serves all kinds of line. fail() ignores the end of input alone, so a line
        // whose last number ends it is accepted.
        if (fields.fail()) {
            error = "malformed manifest line: " + line;
            return false;
        }
    }
    for (SampleArchive& archive : cache.archives) {
        if (!ReadFile(root / "255" / (std::to_string(archive.id) + ".dat"), archive.indexContainer,
                      error)) {
            return false;
        }
    }
    for (const SampleGroup& group : cache.groups) {
        for (SampleArchive& archive : cache.archives) {
            if (archive.id != group.archive) continue;
            // The subscript creates the group's entry and the read fills it. The container stays
            // compressed, and enciphered where it has a key.
            if (!ReadFile(
                    root / std::to_string(group.archive) / (std::to_string(group.group) + ".dat"),
                    archive.groups[group.group], error)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace mrth::test
