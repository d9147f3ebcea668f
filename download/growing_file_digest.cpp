#include "download/growing_file_digest.h"

#include <algorithm>
#include <system_error>

#include "download/file_digest.h"

namespace {

// Large sequential reads: the per-call cost stays small beside the hash.
constexpr uint64_t kReadChunk = 512 * 1024;

}  // namespace

GrowingFileDigest::GrowingFileDigest() : buffer_(std::make_unique<char[]>(kReadChunk)) {}

GrowingFileDigest::~GrowingFileDigest() {
  Cancel();
  StopHashing();
}

void GrowingFileDigest::Begin(const std::string& ansiPath) {
  StopHashing();
  path_ = ansiPath;
  announced_ = 0;
  md5_ = std::make_unique<Platform::Md5>();
  std::lock_guard<std::mutex> lock(mutex_);
  written_ = 0;
  hashed_ = 0;
  failed_ = false;
}

void GrowingFileDigest::Written(uint64_t length) {
  if (path_.empty() || length <= announced_) return;
  announced_ = length;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = length;
  }
  changed_.notify_all();
  if (hasher_.joinable()) return;
  try {
    hasher_ = std::thread(&GrowingFileDigest::HashUntilClosed, this);
  } catch (const std::system_error&) {
    // No thread to spare: the writer hashes what it wrote itself.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    HashUntilClosed();
    StopHashing();
  }
}

void GrowingFileDigest::Drain() { StopHashing(); }

std::string GrowingFileDigest::Finish() {
  StopHashing();
  bool failed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failed = failed_ || cancelled_;
    written_ = 0;
    hashed_ = 0;
    failed_ = false;
  }
  std::string text;
  Platform::Md5::Digest digest;
  if (!path_.empty() && !failed && md5_->Final(digest)) text = DigestText(digest);
  path_.clear();
  announced_ = 0;
  md5_.reset();
  return text;
}

void GrowingFileDigest::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

void GrowingFileDigest::Abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
  }
  Finish();
}

// The hashing thread: hashes the announced bytes in order until it has caught up and is told to
// close. After a failure it only keeps count, so that Drain never waits for bytes it cannot read.
void GrowingFileDigest::HashUntilClosed() {
  for (;;) {
    uint64_t from, count;
    bool failed;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return written_ > hashed_ || closing_; });
      if (written_ == hashed_) return;
      from = hashed_;
      count = std::min(written_ - hashed_, kReadChunk);
      failed = failed_ || cancelled_;
    }
    const bool hashed = !failed && HashNext(from, count);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (hashed) {
        hashed_ += count;
      } else {
        failed_ = true;
        hashed_ = written_;
      }
    }
    changed_.notify_all();
  }
}

bool GrowingFileDigest::HashNext(uint64_t from, uint64_t count) {
  if (!reader_.is_open()) {
    reader_.clear();
    reader_.open(path_, std::ios::binary);
    reader_.seekg(static_cast<std::streamoff>(from));
    if (!reader_) return false;
  }
  reader_.read(buffer_.get(), static_cast<std::streamsize>(count));
  if (!reader_ || static_cast<uint64_t>(reader_.gcount()) != count) return false;
  return md5_->Update(buffer_.get(), static_cast<size_t>(count));
}

// Ends the hashing thread once it has caught up, and lets go of the file.
void GrowingFileDigest::StopHashing() {
  if (hasher_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    hasher_.join();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = false;
  }
  if (reader_.is_open()) reader_.close();
}
