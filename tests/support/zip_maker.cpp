/*
 * Adds each entry to a fresh archive as a folder or a buffer-backed file and stamps it with its
 * Unix type and permissions. The archive is written out only by the close at the end.
 */
#include "zip_maker.hpp"

#include <sys/stat.h>
#include <zip.h>

namespace tw::test {

bool make_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return false;
    for (const ZipEntry& e : entries) {
        zip_int64_t index = -1;
        unsigned type = S_IFREG;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            type = S_IFDIR;
        } else {
            // libzip reads the buffer when the archive is closed; the entries outlive that.
            zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
            if (!src) break;
            index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // A successful add hands the source to the archive; after a failed one it is still
            // ours to free.
            if (index < 0) zip_source_free(src);
            if (e.link) type = S_IFLNK;
        }
        if (index < 0) {
            zip_discard(za);
            return false;
        }
        // The Unix mode sits in the upper 16 bits: a plain 0644 file is stored as octal 100644
        // shifted left by 16.
        zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(type | e.mode) << 16);
    }
    return zip_close(za) == 0;
}

}  // namespace tw::test
