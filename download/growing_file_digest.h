#pragma once
// The MD5 of a file computed while it is being written, so a download needs no second pass.
//
// The writer says how far the file has been written (Written); a hashing thread of this object
// reads those bytes back and hashes them. They were written a moment ago, so they come from the
// system's file cache, not from the disk. The writer never waits for the hash: MD5 takes in
// roughly 600-700 MB/s, slower than a local transfer, and a receiving thread held to that pace
// would make the download itself slower. Over a real network the hash keeps up with the bytes;
// on a fast link it falls behind and catches up when the writer is done.
//
// Bytes are announced only once they are in the file (the writer's stream does not buffer them),
// so whatever the hashing thread reads is what the file holds.
//
// Threads: the owner calls the members but Cancel from one thread at a time (it may hand the object
// to another thread across a join). The hashing thread is started by Written and ended by Drain,
// Finish, Begin and the destructor; it alone opens the file, and holds it open only between those
// points, so the file may be moved or removed after a Drain. `mutex_` guards `written_`,
// `hashed_`, `closing_`, `failed_` and `cancelled_`, shared with the hashing thread; the MD5 context and the
// reader belong to the hashing thread while it runs and to the owner otherwise.

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/md5.h"

class GrowingFileDigest {
 public:
  GrowingFileDigest();
  ~GrowingFileDigest();
  GrowingFileDigest(const GrowingFileDigest&) = delete;
  GrowingFileDigest& operator=(const GrowingFileDigest&) = delete;

  // Begins the digest of the file at `ansiPath` (ANSI code page) from its first byte; nothing of
  // it is written yet as far as the digest knows.
  void Begin(const std::string& ansiPath);
  // The file now holds its first `length` bytes (never fewer than announced before); they are
  // hashed in the background.
  void Written(uint64_t length);
  // Waits until every announced byte is hashed and lets go of the file. The digest goes on with
  // the next Written.
  void Drain();
  // The digest of the announced bytes, 32 lower-case hexadecimal characters; empty when they could
  // not all be read or hashed, or nothing was begun. Ends the digest.
  std::string Finish();
  // Ends the digest without reading what is left.
  void Abandon();
  // May be called from any thread: stops reading for good (the owner is going away), so that
  // Drain and Finish return at once; no digest is given from now on.
  void Cancel();

  // The file being digested ("" when none) and how far it is announced.
  const std::string& Path() const { return path_; }
  uint64_t Length() const { return announced_; }

 private:
  void HashUntilClosed();
  bool HashNext(uint64_t from, uint64_t count);
  void StopHashing();

  std::string path_;
  uint64_t announced_ = 0;  // the owner's copy of written_
  std::unique_ptr<Platform::Md5> md5_;
  std::ifstream reader_;
  std::unique_ptr<char[]> buffer_;

  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t written_ = 0;  // bytes the file holds, as announced
  uint64_t hashed_ = 0;   // bytes taken into the digest
  bool closing_ = false;  // the hashing thread ends once it has caught up
  bool failed_ = false;   // a read or the MD5 library failed, or the digest was abandoned: no digest
  bool cancelled_ = false;  // for good: nothing more is read
  std::thread hasher_;
};
