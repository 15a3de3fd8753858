/*
 * Adds changed or new files of a host folder to a store volume as new versions. Each regular file
 * is taken in sorted path order and compared with its newest stored version by size, last-write
 * time and CRC-32. A new or changed file is written as a numbered blob, imploded first and then
 * enciphered when asked, and appended to the volume index. The index is saved once, after the
 * loop, so any throw leaves it as it was. Implosion tries every coding and dictionary size on a
 * sample in parallel, then implodes large data in fixed pieces through OnEveryProcessor.
 */
#include "server/importer.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "catalogue/implode.h"
#include "platform/codepage.h"
#include "security/crypto_provider.h"
#include "util/crc32.h"

namespace bexa::server {
namespace fs = std::filesystem;

namespace {

constexpr int32_t kAesData = 11;
constexpr size_t kSampleSize = 64 * 1024;
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeArchive = 0x20;
// A large file is imploded in pieces of this size, one per processor at a
// time. The pieces do not depend on the number of processors, so neither
// does the stored data.
constexpr size_t kImplodePiece = 256 * 1024;

// Runs work(0) to work(count - 1), on as many threads as there are
// processors (this one among them). The first exception a work item throws
// is thrown here once every thread has stopped.
template <typename Work>
void OnEveryProcessor(size_t count, Work work) {
  // Shared work counter: each thread claims its next index with fetch_add, so every index runs
  // exactly once across all threads.
  std::atomic<size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto run = [&] {
    try {
      for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    } catch (...) {
      // The next fetch_add of any other thread then returns at least count, so it stops after the
      // item it is already running.
      next = count;  // the other threads take no more work
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  // At least one thread, since hardware_concurrency may report 0, and never more than there are
  // items: 3 items on 8 processors give 3 threads, this one and two helpers.
  const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), count);
  std::vector<std::thread> helpers;
  try {
    // Helpers start at 1 because the calling thread takes the remaining share through run() below.
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there do all the work.
  }
  run();
  for (auto& t : helpers) t.join();
  // Rethrown only after every helper is joined, since destroying a joinable std::thread would
  // terminate the program.
  if (failure) std::rethrow_exception(failure);
}

// Fourteen digits in local time, year first, so that string order matches time order.
std::string LocalDate(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &tm);
  return buffer;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  // Checks bad() rather than fail(), so an empty file reads as an empty string instead of
  // throwing.
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return out.str();
}

void WriteAll(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // The stream state covers a failed open as well as a failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The path below the volume root, folders joined by "\".
std::string VolumePath(const fs::path& relative) {
  // For example, the relative path docs/a.txt gives "docs\a.txt".
  std::string out;
  for (const auto& part : relative) {
    if (!out.empty()) out += '\\';
    out += part.string();
  }
  return out;
}

}  // namespace

void EncipherData(std::string& data, const std::string& key_text) {
  // Rounds down to whole 16-byte blocks: 37 bytes encipher 32 and leave 5 clear, and data under 16
  // bytes is left untouched.
  const size_t whole = data.size() / 16 * 16;
  if (whole == 0) return;
  CryptoProvider cipher(kAesData, true, platform::Utf8ToWide(key_text));
  cipher.EncryptBlocks(reinterpret_cast<uint8_t*>(data.data()), static_cast<uint32_t>(whole));
}

std::string ImplodeData(const std::string& data) {
  const std::string_view sample(data.data(), std::min(data.size(), kSampleSize));
  constexpr uint32_t kDictSizes = dcl::kMaxDictBits - dcl::kMinDictBits + 1;
  // Trials below kDictSizes use binary coding and the rest ASCII; with 4 to 6 bits, trial 4 is
  // ASCII with 5 bits.
  auto coding_of = [](size_t trial) { return trial < kDictSizes ? dcl::kBinary : dcl::kAscii; };
  auto bits_of = [](size_t trial) { return dcl::kMinDictBits + static_cast<uint32_t>(trial % kDictSizes); };
  std::string trials[2 * kDictSizes];
  OnEveryProcessor(2 * kDictSizes,
                   [&](size_t i) { trials[i] = Implode(sample, coding_of(i), bits_of(i)); });
  // The first of the smallest, in the order binary then ASCII, 4 to 6 bits.
  size_t chosen = 0;
  for (size_t i = 1; i < 2 * kDictSizes; ++i)
    if (trials[i].size() < trials[chosen].size()) chosen = i;
  const dcl::Coding best_coding = coding_of(chosen);
  const uint32_t best_bits = bits_of(chosen);
  std::string& best = trials[chosen];
  // A file no longer than the sample is already compressed.
  if (sample.size() == data.size()) return std::move(best);
  // Larger data is imploded again in full with the winning settings; the sample trials only chose
  // them.
  return ImplodeInPieces(data, best_coding, best_bits);
}

std::string ImplodeInPieces(std::string_view data, dcl::Coding coding, uint32_t dict_bits) {
  // Ceiling division: 600 KiB gives 3 pieces, and empty data gives 0, which takes the single
  // Implode path.
  const size_t count = (data.size() + kImplodePiece - 1) / kImplodePiece;
  if (count <= 1) return Implode(data, coding, dict_bits);
  std::vector<ImplodeBits> pieces(count);
  OnEveryProcessor(count, [&](size_t i) {
    // Each piece writes only its own slot, so no lock is needed; the whole data is passed together
    // with the piece's range.
    pieces[i] = ImplodeTokens(data, i * kImplodePiece, (i + 1) * kImplodePiece, coding, dict_bits);
  });
  // The pieces are joined in index order.
  return JoinImplodeTokens(coding, dict_bits, pieces);
}

ImportResult ImportFolder(const Store& store, const ImportOptions& options) {
  const Account* account = nullptr;
  // With duplicate user names, the last matching account wins.
  for (const auto& a : store.accounts)
    if (a.user == options.account) account = &a;
  if (account == nullptr) throw std::runtime_error("no account '" + options.account + "' in config.json");
  if (!fs::is_directory(options.folder))
    throw std::runtime_error("not a folder: " + options.folder.string());
  const std::string backup_date =
      options.backup_date.empty() ? LocalDate(std::time(nullptr)) : options.backup_date;

  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(options.folder))
    if (e.is_regular_file()) files.push_back(e.path());
  // Sorting makes blob numbers and version order independent of the order in which the directory
  // is iterated.
  std::sort(files.begin(), files.end());

  VolumeIndex index = store.LoadOrCreateVolume(options.account, options.computer, options.volume);
  // The index is saved last, so blobs come first: their folder must exist.
  fs::create_directories(store.BlobPath(options.account, index.volume, "x").parent_path());
  ImportResult result;
  for (const auto& path : files) {
    ++result.files_seen;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
    const std::string data = ReadAll(path);
    FileVersion v;
    v.backup_date = backup_date;
    v.modified = LocalDate(st.st_mtime);
    v.accessed = LocalDate(st.st_atime);
    // st_ctime is the inode change time and can be later than the last write, so the smaller of
    // the two keeps created no later than modified.
    v.created = LocalDate(std::min(st.st_ctime, st.st_mtime));
    v.size = static_cast<int64_t>(data.size());
    // The archive bit is always set; read-only is set when the owner's write bit is clear.
    v.attributes = kAttributeArchive | ((st.st_mode & S_IWUSR) ? 0 : kAttributeReadOnly);
    v.crc32 = Crc32(0, data.data(), data.size());

    const std::string rel = VolumePath(fs::relative(path, options.folder));
    FileHistory* history = index.Find(rel);
    if (history != nullptr && !history->versions.empty()) {
      const FileVersion& newest = history->versions.back();
      // An unchanged file is skipped: it counts in files_seen but not in versions_added.
      if (newest.size == v.size && newest.modified == v.modified && newest.crc32 == v.crc32)
        continue;
      // A throw here leaves blobs already written but the index unsaved.
      if (newest.backup_date >= backup_date)
        throw std::runtime_error(rel + ": a version of " + newest.backup_date +
                                 " exists; the new backup date must be later");
    }

    std::string stored = data;
    v.compression = kStored;
    if (options.compress) {
      stored = ImplodeData(data);
      v.compression = kImploded;
    }
    if (options.encrypt) {
      EncipherData(stored, account->DataKey());
      v.encrypted = true;
    }
    // The blob counter belongs to the index and is persisted with it by SaveVolume.
    v.blob = std::to_string(index.next_blob++) + ".bin";
    v.stored_size = static_cast<int64_t>(stored.size());
    WriteAll(store.BlobPath(options.account, index.volume, v.blob), stored);

    if (history == nullptr) {
      FileHistory h;
      h.path = rel;
      index.files.push_back(std::move(h));
      // Re-sorting after each insertion keeps files in path order, and the push_back and sort
      // invalidate the earlier pointer, hence the fresh Find.
      std::sort(index.files.begin(), index.files.end(),
                [](const FileHistory& a, const FileHistory& b) { return a.path < b.path; });
      history = index.Find(rel);
    }
    history->versions.push_back(std::move(v));
    ++result.versions_added;
  }
  store.SaveVolume(options.account, index);
  return result;
}

}  // namespace bexa::server
