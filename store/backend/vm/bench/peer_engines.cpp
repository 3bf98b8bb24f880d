// The peers of the store benchmark, each set up the way it is fastest without waiting for the
// disk: LevelDB with unsynced writes, SQLite in WAL mode with synchronous=OFF, LMDB with
// MDB_NOSYNC.
#include <leveldb/db.h>
#include <leveldb/write_batch.h>
#include <lmdb.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "store/backend/vm/bench/engine.h"

namespace tessel::bench {

// Adds up the lengths of all regular files below `dir`, so logs and other side files an engine
// keeps there count as well as its data.
std::int64_t Engine::diskBytes(const std::string& dir) const {
  std::int64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) total += static_cast<std::int64_t>(entry.file_size());
  }
  return total;
}

// The second pass puts the same keys again, which makes the first pass's copies dead. The engine
// must not have a store open when this is called, and has none open afterwards.
void Engine::writeTwice(const std::string& dir, const std::vector<Entry>& entries) {
  open(dir);
  putBatches(entries, 1000);
  putBatches(entries, 1000);
  close();
}

namespace {

// Key 258 becomes 00 00 01 02 and sorts after 255, which is 00 00 00 ff; with the low byte first,
// 02 01 would sort before ff 00.
std::string keyBytes(std::uint32_t key) {
  // Big-endian, so that byte order is key order.
  return std::string{static_cast<char>(key >> 24), static_cast<char>(key >> 16), static_cast<char>(key >> 8),
                     static_cast<char>(key)};
}

// The database is open exactly while `db_` is set, and the operations use it without looking, so
// open comes first. Default write options leave syncing off: a put returns without waiting for the
// disk.
class LevelDbEngine final : public Engine {
 public:
  std::string name() const override { return "LevelDB"; }
  void open(const std::string& dir) override {
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* db = nullptr;
    // A failed open throws here, before `db_` is touched.
    check(leveldb::DB::Open(options, dir, &db));
    db_.reset(db);
  }
  void close() override { db_.reset(); }
  void putEach(const std::vector<Entry>& entries) override {
    for (const auto& [k, v] : entries) check(db_->Put(leveldb::WriteOptions(), keyBytes(k), v));
  }
  void putBatches(const std::vector<Entry>& entries, std::size_t batchSize) override {
    // The last batch takes what is left: 2500 entries in batches of 1000 make 1000, 1000 and 500.
    // `batchSize` must be above zero, or `i` would not advance.
    for (std::size_t i = 0; i < entries.size(); i += batchSize) {
      leveldb::WriteBatch batch;
      for (std::size_t j = i; j < std::min(entries.size(), i + batchSize); ++j) batch.Put(keyBytes(entries[j].first), entries[j].second);
      check(db_->Write(leveldb::WriteOptions(), &batch));
    }
  }
  std::size_t getEach(const std::vector<std::uint32_t>& keys) override {
    std::size_t total = 0;
    std::string value;
    for (std::uint32_t k : keys) {
      // A key that is not found adds nothing, so a caller notices missing values by comparing the
      // total with the size it expects.
      if (db_->Get(leveldb::ReadOptions(), keyBytes(k), &value).ok()) total += value.size();
    }
    return total;
  }
  // Null for both ends means the whole key range.
  void compact() override { db_->CompactRange(nullptr, nullptr); }

 private:
  static void check(const leveldb::Status& s) {
    if (!s.ok()) throw std::runtime_error("LevelDB: " + s.ToString());
  }
  std::unique_ptr<leveldb::DB> db_;
};

// Both statements are prepared once in open and reused until close, so that no put or get pays for
// parsing SQL. Each use binds, steps and resets.
class SqliteEngine final : public Engine {
 public:
  std::string name() const override { return "SQLite"; }
  ~SqliteEngine() override { close(); }
  void open(const std::string& dir) override {
    // SQLite usually hands back a handle even when opening fails, which lets check read the
    // message from it and close release it.
    check(sqlite3_open((dir + "/kv.sqlite").c_str(), &db_));
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=OFF");
    // An INTEGER PRIMARY KEY is the table's own row id, so a lookup needs no second index.
    exec("CREATE TABLE IF NOT EXISTS kv(k INTEGER PRIMARY KEY, v BLOB)");
    check(sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv VALUES(?, ?)", -1, &put_, nullptr));
    check(sqlite3_prepare_v2(db_, "SELECT v FROM kv WHERE k = ?", -1, &get_, nullptr));
  }
  // The statements go first, because sqlite3_close refuses a connection that still has some.
  // Finalizing null does nothing, so the destructor may call this again after an explicit close.
  void close() override {
    sqlite3_finalize(put_);
    sqlite3_finalize(get_);
    put_ = get_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }
  // With no BEGIN around them, the puts are each a transaction of their own.
  void putEach(const std::vector<Entry>& entries) override {
    for (const auto& e : entries) putOne(e);
  }
  void putBatches(const std::vector<Entry>& entries, std::size_t batchSize) override {
    for (std::size_t i = 0; i < entries.size(); i += batchSize) {
      exec("BEGIN");
      for (std::size_t j = i; j < std::min(entries.size(), i + batchSize); ++j) putOne(entries[j]);
      exec("COMMIT");
    }
  }
  std::size_t getEach(const std::vector<std::uint32_t>& keys) override {
    std::size_t total = 0;
    for (std::uint32_t k : keys) {
      // Bound as 64 bits because keys above 2147483647 do not fit the 32-bit call.
      sqlite3_bind_int64(get_, 1, k);
      if (sqlite3_step(get_) == SQLITE_ROW) total += static_cast<std::size_t>(sqlite3_column_bytes(get_, 0));
      // A statement has to be reset before it can be bound again; this also ends the read it had
      // open.
      sqlite3_reset(get_);
    }
    return total;
  }
  void compact() override {
    // Moves the log's pages into the database file and cuts the log to nothing before the rebuild.
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    exec("VACUUM");
  }

 private:
  void putOne(const Entry& e) {
    sqlite3_bind_int64(put_, 1, e.first);
    // SQLITE_STATIC makes SQLite use the entry's bytes without copying them, so they have to stay
    // put until the step below is done.
    sqlite3_bind_blob(put_, 2, e.second.data(), static_cast<int>(e.second.size()), SQLITE_STATIC);
    if (sqlite3_step(put_) != SQLITE_DONE) throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    sqlite3_reset(put_);
  }
  void exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }
  void check(int rc) {
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("SQLite: ") + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
};

// Keeps one read transaction for the whole time the store is open, parked between lookups, while
// each write opens and commits its own.
class LmdbEngine final : public Engine {
 public:
  std::string name() const override { return "LMDB"; }
  ~LmdbEngine() override { close(); }
  void open(const std::string& dir) override {
    dir_ = dir;
    check(mdb_env_create(&env_));
    // The map size, here 4 GiB, is the most the store can grow to; puts beyond it fail.
    check(mdb_env_set_mapsize(env_, std::size_t{1} << 32));
    check(mdb_env_open(env_, dir.c_str(), MDB_NOSYNC, 0644));
    MDB_txn* txn = nullptr;
    check(mdb_txn_begin(env_, nullptr, 0, &txn));
    // A null name opens the unnamed main database, and the handle stays valid once this
    // transaction commits.
    check(mdb_dbi_open(txn, nullptr, 0, &dbi_));
    check(mdb_txn_commit(txn));
    check(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &reader_));
    // A reset drops the snapshot but keeps the transaction object, so that getEach can renew it
    // cheaply. Renewing is only allowed after a reset, hence the strict pairing there.
    mdb_txn_reset(reader_);
  }
  void close() override {
    // LMDB wants every transaction ended before its environment closes. The cleared pointers make
    // a second close harmless.
    if (reader_) mdb_txn_abort(reader_);
    reader_ = nullptr;
    if (env_) mdb_env_close(env_);
    env_ = nullptr;
  }
  void putEach(const std::vector<Entry>& entries) override {
    for (std::size_t i = 0; i < entries.size(); ++i) write(entries, i, i + 1);
  }
  void putBatches(const std::vector<Entry>& entries, std::size_t batchSize) override {
    for (std::size_t i = 0; i < entries.size(); i += batchSize) write(entries, i, std::min(entries.size(), i + batchSize));
  }
  std::size_t getEach(const std::vector<std::uint32_t>& keys) override {
    std::size_t total = 0;
    for (std::uint32_t k : keys) {
      // Every get is its own read transaction, as independent lookups are.
      check(mdb_txn_renew(reader_));
      const std::string kb = keyBytes(k);
      MDB_val key{kb.size(), const_cast<char*>(kb.data())};
      MDB_val value{};
      // The value points into the memory map and is valid only while the transaction lasts, so its
      // size is taken before the reset.
      if (mdb_get(reader_, dbi_, &key, &value) == 0) total += value.mv_size;
      mdb_txn_reset(reader_);
    }
    return total;
  }
  void compact() override {
    // LMDB reuses free pages in place; its way to shed them is a compacting copy, which then
    // replaces the data file.
    const std::string copy = dir_ + "/compacted";
    // The copy goes into a directory that must already exist, and LMDB names the file in it
    // data.mdb.
    std::filesystem::create_directories(copy);
    check(mdb_env_copy2(env_, copy.c_str(), MDB_CP_COMPACT));
    // Closed before the rename, because the open environment has the old data file mapped and
    // would go on using it.
    close();
    std::filesystem::rename(copy + "/data.mdb", dir_ + "/data.mdb");
    std::filesystem::remove_all(copy);
    // Leaves the store open again, with a new environment, database handle and reader.
    open(dir_);
  }

 private:
  // Puts the entries from `from` up to but not including `to` in one transaction: putEach passes i
  // and i + 1, putBatches a whole batch.
  void write(const std::vector<Entry>& entries, std::size_t from, std::size_t to) {
    MDB_txn* txn = nullptr;
    check(mdb_txn_begin(env_, nullptr, 0, &txn));
    for (std::size_t i = from; i < to; ++i) {
      const std::string kb = keyBytes(entries[i].first);
      MDB_val key{kb.size(), const_cast<char*>(kb.data())};
      MDB_val value{entries[i].second.size(), const_cast<char*>(entries[i].second.data())};
      // No flags, so an existing key gets the new value.
      check(mdb_put(txn, dbi_, &key, &value, 0));
    }
    check(mdb_txn_commit(txn));
  }
  static void check(int rc) {
    if (rc != 0) throw std::runtime_error(std::string("LMDB: ") + mdb_strerror(rc));
  }
  std::string dir_;
  MDB_env* env_ = nullptr;
  MDB_dbi dbi_ = 0;
  MDB_txn* reader_ = nullptr;
};

}  // namespace

std::unique_ptr<Engine> makeLevelDbEngine() { return std::make_unique<LevelDbEngine>(); }
std::unique_ptr<Engine> makeSqliteEngine() { return std::make_unique<SqliteEngine>(); }
std::unique_ptr<Engine> makeLmdbEngine() { return std::make_unique<LmdbEngine>(); }

}  // namespace tessel::bench
