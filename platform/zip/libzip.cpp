/*
 * Finds libzip at run time with dlopen and fills a table of function pointers from it with dlsym.
 * The first call of LoadLibZip runs load, which tries two library names and then looks up the
 * functions; the outcome, good or bad, stays in a static that later calls share. The table is
 * handed out only when every lookup succeeded, so callers test one pointer and not its fields.
 */
#include "zip/libzip.h"

#include <dlfcn.h>
#include <mutex>

namespace {

struct Loaded
{
    LibZip functions {};
    bool ok = false;
    QString reason;
};

// Function is deduced from the table field, so the cast yields whatever type that field has. The
// compiler cannot notice a name paired with the wrong field; the pairs in load have to be matched
// by hand.
template<typename Function>
bool resolve(void *library, const char *name, Function *function, QString *missing)
{
    *function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!*function)
        *missing = QString::fromLatin1(name);
    return *function != nullptr;
}

Loaded load()
{
    Loaded loaded;
    // The library the program was built against, by its path, then by its name alone.
    const char *const candidates[] = { DUSKWIREL_LIBZIP_PATH, DUSKWIREL_LIBZIP_NAME };
    void *library = nullptr;
    for (const char *candidate : candidates) {
        library = ::dlopen(candidate, RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
    }
    if (!library) {
        // dlerror describes the latest failure, so the text is about the second candidate.
        const char *error = ::dlerror();
        loaded.reason = QStringLiteral("cannot load libzip: %1")
                            .arg(error ? QString::fromLocal8Bit(error) : QString());
        return loaded;
    }
    LibZip &f = loaded.functions;
    QString missing;
    // The chain stops at the first failed lookup, so missing holds the name of that function.
    const bool all = resolve(library, "zip_open", &f.open, &missing)
        && resolve(library, "zip_close", &f.close, &missing)
        && resolve(library, "zip_discard", &f.discard, &missing)
        && resolve(library, "zip_get_num_entries", &f.get_num_entries, &missing)
        && resolve(library, "zip_stat_init", &f.stat_init, &missing)
        && resolve(library, "zip_stat_index", &f.stat_index, &missing)
        && resolve(library, "zip_fopen_index", &f.fopen_index, &missing)
        && resolve(library, "zip_fread", &f.fread, &missing)
        && resolve(library, "zip_fclose", &f.fclose, &missing)
        && resolve(library, "zip_get_error", &f.get_error, &missing)
        && resolve(library, "zip_file_get_error", &f.file_get_error, &missing)
        && resolve(library, "zip_error_code_zip", &f.error_code_zip, &missing)
        && resolve(library, "zip_error_init_with_code", &f.error_init_with_code, &missing)
        && resolve(library, "zip_error_strerror", &f.error_strerror, &missing)
        && resolve(library, "zip_error_fini", &f.error_fini, &missing)
        && resolve(library, "zip_strerror", &f.strerror, &missing)
        && resolve(library, "zip_source_file", &f.source_file, &missing)
        && resolve(library, "zip_source_buffer", &f.source_buffer, &missing)
        && resolve(library, "zip_source_free", &f.source_free, &missing)
        && resolve(library, "zip_file_add", &f.file_add, &missing)
        && resolve(library, "zip_dir_add", &f.dir_add, &missing)
        && resolve(library, "zip_set_file_compression", &f.set_file_compression, &missing)
        && resolve(library, "zip_file_set_mtime", &f.file_set_mtime, &missing);
    if (!all) {
        loaded.reason = QStringLiteral("cannot load libzip: %1 is missing").arg(missing);
        return loaded;
    }
    // Kept for the process: archive handles may outlive any one user.
    loaded.ok = true;
    return loaded;
}

} // namespace

const LibZip *LoadLibZip(QString *reason)
{
    // Initialised once, even when several threads arrive together. A failure is kept as well:
    // later calls return null with the same reason and do not try to load again.
    static const Loaded loaded = load();
    if (!loaded.ok && reason)
        *reason = loaded.reason;
    return loaded.ok ? &loaded.functions : nullptr;
}
