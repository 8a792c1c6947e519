#include "archive/sqlitedb.h"

#include "archive/record.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using Archive::ArchiveError;

Archive::ArchiveError::Reason reasonOf(int code)
{
    using Reason = Archive::ArchiveError::Reason;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Reason::Busy;
    case SQLITE_FULL:
        return Reason::Full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Reason::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Reason::Damaged;
    case SQLITE_CANTOPEN:
        return Reason::CannotOpen;
    default:
        return Reason::Other;
    }
}

bool exists(const std::string& path)
{
    struct stat status {
    };
    return ::lstat(path.c_str(), &status) == 0;
}

// Bytes 18 and 19 of an SQLite file's header are 2 when the file is in WAL mode.
bool inWalMode(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char header[20] = {};
    const bool read = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
    ::close(fd);
    return read && header[18] == 2 && header[19] == 2;
}

// SQLite's shared lock on a database file is a read lock on these bytes (its
// unix locking: the pending byte at 1 GiB, the shared range of 510 bytes two
// above it); a writer must lock them all to fold its log into the file at its
// close and remove the -wal file.
constexpr off_t kSharedFirst = 0x40000002;
constexpr off_t kSharedSize = 510;
// A writer holds them only while it folds its log in; a reader waits for that
// as long as a writer waits for another.
constexpr std::chrono::minutes kLockWait{10};

// An open file description's lock, so that SQLite closing its own descriptor
// of the same file does not drop it.
int lockShared(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ArchiveError("cannot read the archive " + path + ": " + std::strerror(errno) + ".",
                           ArchiveError::Reason::CannotOpen);
    struct flock lock {
    };
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedFirst;
    lock.l_len = kSharedSize;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        if ((error != EAGAIN && error != EACCES) || std::chrono::steady_clock::now() > deadline) {
            ::close(fd);
            throw ArchiveError("cannot read the archive " + path + ": " + std::strerror(error) + ".",
                               error == EAGAIN || error == EACCES ? ArchiveError::Reason::Busy
                                                                  : ArchiveError::Reason::Other);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fd;
}

// "file:" and the path with every byte but the unreserved ones escaped, read as it stands.
std::string immutableUri(const std::string& path)
{
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || (c != 0 && std::strchr("/-._~", c))) {
            uri += char(c);
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(c));
        uri += escaped;
    }
    return uri + "?immutable=1";
}

} // namespace

SqliteDb::SqliteDb(const std::string& path, Archive::OpenMode mode) : m_path(path), m_mode(mode)
{
    if (!readOnly()) {
        open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        return;
    }
    try {
        openForReading();
    } catch (...) {
        if (m_snapshotLock >= 0)
            ::close(m_snapshotLock);
        throw;
    }
}

void SqliteDb::open(const std::string& name, int flags)
{
    const int code = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        sqlite3_close(m_db);
        throw ArchiveError("cannot open the archive " + m_path + ": " + reason + ".", reasonOf(code));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A file may have travelled: its schema is no writable table, and the
    // SQL stored in it (PRAGMA trusted_schema = OFF) calls no function with
    // side effects.
    if (sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        throw ArchiveError("cannot open the archive " + m_path + " defensively.",
                           ArchiveError::Reason::Other);
    }
}

// A file in WAL mode read read-only needs its -wal and -shm files, which
// SQLite would otherwise create beside it, owned by the reader (and left
// there, as only a writer removes them). Without a -wal file everything is in
// the file itself, which is read as it stands under a shared lock.
void SqliteDb::openForReading()
{
    struct stat status {
    };
    if (::stat(m_path.c_str(), &status) != 0)
        throw ArchiveError("there is no archive " + m_path + " to read: " + std::strerror(errno) + ".",
                           ArchiveError::Reason::CannotOpen);
    if (!exists(m_path + "-wal") && inWalMode(m_path)) {
        m_snapshotLock = lockShared(m_path);
        if (!exists(m_path + "-wal")) {
            open(immutableUri(m_path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            return;
        }
        // A writer came between: read through its log as SQLite does.
        ::close(m_snapshotLock);
        m_snapshotLock = -1;
    }
    if (exists(m_path + "-wal") && !exists(m_path + "-shm"))
        throw ArchiveError("cannot read the archive " + m_path +
                               ": its -wal file is there without its -shm file, which reading would create "
                               "beside it; open it once for writing, or read it again when the merge that "
                               "is starting has ended.",
                           ArchiveError::Reason::CannotOpen);
    open(m_path, SQLITE_OPEN_READONLY);
}

SqliteDb::~SqliteDb()
{
    sqlite3_close_v2(m_db);
    if (m_snapshotLock >= 0)
        ::close(m_snapshotLock);
}

void SqliteDb::checkSnapshot() const
{
    if (m_snapshotLock < 0 || !exists(m_path + "-wal"))
        return;
    throw ArchiveError("the archive " + m_path +
                           " was written by another program while it was read; nothing of this reading is "
                           "used, read it again.",
                       ArchiveError::Reason::Busy);
}

void SqliteDb::exec(const char* sql)
{
    check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

bool SqliteDb::tryExec(const char* sql) noexcept
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SqliteDb::fail() const
{
    const int code = sqlite3_extended_errcode(m_db);
    // Where neither its -wal and -shm files can be read nor its folder written.
    if (readOnly() && ((code & 0xff) == SQLITE_CANTOPEN || code == SQLITE_READONLY_CANTINIT ||
                       code == SQLITE_READONLY_DIRECTORY || code == SQLITE_READONLY_RECOVERY))
        throw ArchiveError("cannot read the archive " + m_path +
                               ": SQLite reads a file in WAL mode only through its -wal and -shm files, "
                               "which this user can neither read nor create in its folder (" +
                               sqlite3_errmsg(m_db) + ").",
                           ArchiveError::Reason::CannotOpen);
    throw ArchiveError("the archive " + m_path + ": " + sqlite3_errmsg(m_db) + ".", reasonOf(code));
}

void SqliteDb::check(int code) const
{
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        fail();
}

namespace
{

class SqliteCursor : public SqlCursor
{
  public:
    SqliteCursor(SqliteDb& db, const char* sql) : m_db(db)
    {
        m_db.check(
            sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr));
    }
    ~SqliteCursor() override { sqlite3_finalize(m_statement); }
    SqliteCursor(const SqliteCursor&) = delete;
    SqliteCursor& operator=(const SqliteCursor&) = delete;

    void reset() override
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    void rewind() override { sqlite3_reset(m_statement); }
    void bindInteger(int index, long long value) override
    {
        m_db.check(sqlite3_bind_int64(m_statement, index, value));
    }
    void bindText(int index, std::string_view text, bool unchanging) override
    {
        // An empty view may have no pointer, which SQLite would take for NULL.
        m_db.check(sqlite3_bind_text64(m_statement, index, text.empty() ? "" : text.data(), text.size(),
                                       unchanging ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    void bindBlob(int index, std::string_view bytes) override
    {
        m_db.check(sqlite3_bind_blob64(m_statement, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                                       SQLITE_STATIC));
    }
    void bindNull(int index) override { m_db.check(sqlite3_bind_null(m_statement, index)); }
    bool step() override
    {
        const int code = sqlite3_step(m_statement);
        if (code == SQLITE_ROW)
            return true;
        if (code == SQLITE_DONE) {
            m_db.checkSnapshot();
            return false;
        }
        m_db.fail();
    }
    long long integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const override { return sqlite3_column_double(m_statement, column); }
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::string text(int column) const override
    {
        const auto* text = sqlite3_column_text(m_statement, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  std::size_t(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }
    std::string_view blob(int column) const override
    {
        const void* bytes = sqlite3_column_blob(m_statement, column);
        return bytes ? std::string_view(static_cast<const char*>(bytes),
                                        std::size_t(sqlite3_column_bytes(m_statement, column)))
                     : std::string_view();
    }

  private:
    SqliteDb& m_db;
    sqlite3_stmt* m_statement = nullptr;
};

constexpr SqlDialect kSqliteDialect{
    .nowUtc = "strftime('%Y-%m-%dT%H:%M:%SZ', 'now')",
    .nextImportId = "SELECT coalesce(max(id), 0) + 1 FROM imports",
};

} // namespace

std::unique_ptr<SqlCursor> SqliteDb::prepare(const char* sql)
{
    return std::make_unique<SqliteCursor>(*this, sql);
}

const SqlDialect& SqliteDb::dialect() const
{
    return kSqliteDialect;
}

bool SqliteDb::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

long long SqliteDb::changes() const
{
    return sqlite3_changes(m_db);
}
