// The registry store, the single-instance lock and the shell's "open" on this system.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "scratch_folder.h"

namespace {

constexpr wchar_t kKey[] = L"Software\\Plenwick\\Quorvane";

// Checks every 20 ms until the path exists and gives up once the limit has passed, so the 5-second
// default makes about 250 checks before returning false.
bool WaitForFile(const std::wstring& path, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (Platform::PathExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Each test gets a fresh scratch folder with XDG_CONFIG_HOME pointed inside it, so the store
// starts empty. home_ is declared before config_, so it is built first and config_ can use its
// path.
class RegistryTest : public ::testing::Test {
 protected:
  ScratchFolder home_;
  ScopedEnv config_{"XDG_CONFIG_HOME", home_.native() + "/config"};
};

// The cases hold separators, '=' signs, backslashes, real line breaks, non-ASCII text and an empty
// value, and one name holds '='. All of them must come back unchanged.
TEST_F(RegistryTest, ValuesRoundTripWhateverTheyHold) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"InstallPath", L"/opt/Quorvane"},
      {L"Spaces", L"C:\\Program Files (x86)\\Quorvane"},
      {L"Equals", L"a=b==c"},
      {L"Escapes", L"back\\slash \\n not a line feed"},
      {L"Lines", L"one\ntwo\r\nthree"},
      {L"Chinese", L"安装包安装失败"},
      {L"Empty", L""},
      {L"name=with=equals", L"value"},
  };
  // Every value is written before any is read, so each later write to the same key must leave the
  // earlier values intact.
  for (const auto& [name, value] : cases) ASSERT_TRUE(Platform::RegistryWriteString(kKey, name, value)) << name;
  for (const auto& [name, value] : cases) EXPECT_EQ(Platform::RegistryReadString(kKey, name), value) << name;
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndAWriteReplaces) {
  ASSERT_TRUE(Platform::RegistryWriteString(kKey, L"InstallPath", L"/first"));
  // This writes to the same key with different case and a '/' separator, so key paths and value
  // names both match without case, and the second write replaces the first.
  ASSERT_TRUE(Platform::RegistryWriteString(L"software/PLENWICK\\quorvane", L"INSTALLPATH", L"/second"));
  EXPECT_EQ(Platform::RegistryReadString(kKey, L"installpath"), L"/second");
  // Reading a missing value, or a value in a missing key, gives nullopt rather than an empty
  // string.
  EXPECT_EQ(Platform::RegistryReadString(kKey, L"UnInstallEp"), std::nullopt);
  EXPECT_EQ(Platform::RegistryReadString(L"Software\\Plenwick\\Other", L"InstallPath"), std::nullopt);
}

TEST_F(RegistryTest, DeletingAValueKeepsTheOthers) {
  ASSERT_TRUE(Platform::RegistryWriteString(kKey, L"InstallPath", L"/opt/Quorvane"));
  ASSERT_TRUE(Platform::RegistryWriteString(kKey, L"UnInstallEp", L"/opt/Quorvane/uninst.ep"));
  EXPECT_TRUE(Platform::RegistryDeleteValue(kKey, L"INSTALLPATH"));
  EXPECT_EQ(Platform::RegistryReadString(kKey, L"InstallPath"), std::nullopt);
  EXPECT_EQ(Platform::RegistryReadString(kKey, L"UnInstallEp"), L"/opt/Quorvane/uninst.ep");
  // Gone already, or never there: nothing to do.
  EXPECT_TRUE(Platform::RegistryDeleteValue(kKey, L"InstallPath"));
  EXPECT_TRUE(Platform::RegistryDeleteValue(L"Software\\Plenwick\\Other", L"InstallPath"));
  EXPECT_FALSE(Platform::RegistryDeleteValue(L"..\\escape", L"v"));
}

TEST_F(RegistryTest, KeyPathsThatWouldLeaveTheStoreAreRefused) {
  // The refused paths are steps up to a parent, an empty path, a path of only separators, and a
  // "." step.
  for (const wchar_t* key : {L"..\\..\\escape", L"Software\\..\\..\\x", L"", L"\\\\", L"Software\\.\\x"}) {
    EXPECT_FALSE(Platform::RegistryWriteString(key, L"v", L"x")) << key;
    EXPECT_EQ(Platform::RegistryReadString(key, L"v"), std::nullopt) << key;
  }
  // "..\\..\\escape" resolved from config/plenwick-registry would land at the scratch folder's top
  // as escape.key, so that file must not exist.
  EXPECT_FALSE(Platform::PathExists(home_ / L"escape.key"));
}

TEST_F(RegistryTest, DamagedKeyFileReadsAsMissingValuesAndIsRepairedByAWrite) {
  ASSERT_TRUE(Platform::RegistryWriteString(kKey, L"InstallPath", L"/opt/Quorvane"));
  // Keys are stored as lower-case folders and a .key file under config/plenwick-registry.
  const std::wstring file = home_ / L"config/plenwick-registry/software/plenwick/quorvane.key";
  ASSERT_TRUE(Platform::IsRegularFile(file));
  // The length is given explicitly so that the embedded NUL byte and the bytes after it reach the
  // file.
  ASSERT_TRUE(Platform::WriteFileAtomically(file, std::string("garbage without equals\n\xff\xfe\x00\x01", 28)));
  // A key file that cannot be parsed reads as holding no values, not as an error, and the next
  // write rewrites it in a readable form.
  EXPECT_EQ(Platform::RegistryReadString(kKey, L"InstallPath"), std::nullopt);
  ASSERT_TRUE(Platform::RegistryWriteString(kKey, L"InstallPath", L"/opt/Quorvane"));
  EXPECT_EQ(Platform::RegistryReadString(kKey, L"InstallPath"), L"/opt/Quorvane");
}

// The name carries this process's id, so parallel test runs do not share a lock. runtime_ is
// declared before env_, so XDG_RUNTIME_DIR points at a folder that already exists.
class SingleInstanceTest : public ::testing::Test {
 protected:
  // The folder is narrowed to 0700 because a folder open to others is not used for the lock, as
  // AnOpenRuntimeFolderIsNotUsed shows.
  void SetUp() override { ASSERT_EQ(::chmod(runtime_.native().c_str(), 0700), 0); }
  std::wstring name_ = L"D1A547DB89C0BC61_Installer_QuorvaneTest" + std::to_wstring(::getpid());
  ScratchFolder runtime_;
  ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.native()};
};

// A second process holding the lock keeps this one out until it dies, however it dies.
TEST_F(SingleInstanceTest, HeldByAnotherProcessUntilItIsKilled) {
  // The child reports through this pipe whether it got the lock, and the parent's read blocks
  // until it has.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  // The child holds the lock in pause() until it is killed. _exit keeps the forked copy from
  // running the test framework's exit handlers.
  if (holder == 0) {
    Platform::SingleInstanceLock lock(name_);
    const char answer = lock.Acquire() ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');

  Platform::SingleInstanceLock second(name_);
  EXPECT_FALSE(second.Acquire());
  // A failed Acquire leaves the object not holding anything.
  EXPECT_FALSE(second.IsHeld());

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(second.Acquire());
  // After Release, a separate lock object with the same name can take the lock.
  second.Release();
  Platform::SingleInstanceLock third(name_);
  EXPECT_TRUE(third.Acquire());
  ::close(ready[0]);
  ::close(ready[1]);
}

// A program started while the lock is held does not keep it after this process lets go.
TEST_F(SingleInstanceTest, ChildProgramsDoNotInheritTheLock) {
  // The lock is kept behind a pointer so that reset can drop it while the child is still alive.
  auto first = std::make_unique<Platform::SingleInstanceLock>(name_);
  ASSERT_TRUE(first->Acquire());
  int execed[2];
  // O_CLOEXEC closes the child's write end at exec, so the parent's read returns 0 once exec has
  // happened (or the child has exited). The parent closes its own write end first, otherwise the
  // read would never end.
  ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // End of file once the child's exec has closed its copy of the pipe.
  ::close(execed[1]);
  char c;
  ASSERT_EQ(::read(execed[0], &c, 1), 0);
  ::close(execed[0]);
  // The sleeping child is still running here, so the lock succeeding again shows that no
  // descriptor holding it survived the exec.
  first.reset();
  Platform::SingleInstanceLock again(name_);
  EXPECT_TRUE(again.Acquire());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(SingleInstanceTest, NeverFollowsALinkPlantedAsTheLockFile) {
  const std::wstring target = runtime_ / L"victim";
  ASSERT_TRUE(Platform::WriteFileAtomically(target, "keep"));
  // The lock file is <runtime folder>/<name>.lock. A symbolic link is planted at that exact path.
  const std::string link = runtime_.native() + "/" + Platform::WideToUtf8(name_) + ".lock";
  ASSERT_EQ(::symlink(Platform::WideToUtf8(target).c_str(), link.c_str()), 0);
  Platform::SingleInstanceLock lock(name_);
  // Acquire refuses the link rather than opening through it, and the target's contents stay as
  // they were.
  EXPECT_FALSE(lock.Acquire());
  EXPECT_EQ(ReadText(target), "keep");
}

TEST_F(SingleInstanceTest, AnOpenRuntimeFolderIsNotUsed) {
  // With a 0777 runtime folder the lock is still taken, but somewhere else.
  ASSERT_EQ(::chmod(runtime_.native().c_str(), 0777), 0);
  Platform::SingleInstanceLock lock(name_);
  ASSERT_TRUE(lock.Acquire());
  EXPECT_FALSE(Platform::PathExists(runtime_ / (name_ + L".lock")));
  // The fallback folder is named after the effective user id, e.g. /tmp/plenwick-1000 for user
  // 1000. lstat checks the entry itself, so it must be a real directory with mode exactly 0700,
  // not a link to one.
  const std::string fallback = "/tmp/plenwick-" + std::to_string(::geteuid());
  struct stat st;
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SingleInstanceTest, NamesThatAreNotAFileNameAreRefused) {
  // Names must be a single, non-empty file name: a parent step or a slash makes Acquire fail.
  for (const wchar_t* name : {L"", L"../outside", L"a/b"}) {
    Platform::SingleInstanceLock lock(name);
    EXPECT_FALSE(lock.Acquire()) << name;
  }
}

class ShellOpenTest : public ::testing::Test {
 protected:
  // A program that records its folder, its arguments, whether its standard input is the null
  // device and its session, then lives on for a while.
  std::wstring WriteProgram(const std::wstring& name, const char* lingerSeconds) {
    // The script writes record.tmp and then renames it to record, so WaitForFile only sees a
    // finished file. The line from readlink shows where standard input points. Field 6 of
    // /proc/<pid>/stat is the session id.
    const std::wstring path = folder_ / name;
    const std::string script = std::string("#!/bin/sh\n") +
                               "out=\"" + folder_.native() + "/record\"\n"
                               "pwd > \"$out.tmp\"\n"
                               "for a in \"$@\"; do echo \"arg:$a\" >> \"$out.tmp\"; done\n"
                               "readlink /proc/$$/fd/0 >> \"$out.tmp\"\n"
                               "cut -d' ' -f6 /proc/$$/stat >> \"$out.tmp\"\n"

                               "mv \"$out.tmp\" \"$out\"\n"
                               "sleep " + lingerSeconds + "\n";
    // EXPECT rather than ASSERT is used because gtest's fatal assertions only compile in functions
    // that return void.
    EXPECT_TRUE(Platform::WriteFileAtomically(path, script));
    EXPECT_TRUE(Platform::MakeExecutable(path));
    return path;
  }
  ScratchFolder folder_;
};

TEST_F(ShellOpenTest, StartsAProgramDetachedInItsFolderWithItsParameters) {
  const std::wstring program = WriteProgram(L"Quorvane.exe", "0");
  ASSERT_TRUE(Platform::CreateOneDirectory(folder_ / L"work dir"));
  // The parameter string is split with shell-like quoting, so "two words" arrives as one argument.
  ASSERT_TRUE(Platform::ShellOpen(program, L"-first \"two words\"", folder_ / L"work dir",
                                  Platform::ShowCommand::Normal));
  ASSERT_TRUE(WaitForFile(folder_ / L"record"));
  const std::string record = ReadText(folder_ / L"record");
  EXPECT_NE(record.find(folder_.native() + "/work dir\n"), std::string::npos) << record;
  EXPECT_NE(record.find("arg:-first\narg:two words\n"), std::string::npos) << record;
  EXPECT_NE(record.find("/dev/null\n"), std::string::npos) << record;
  // A session of its own, not the installer's.
  const size_t last = record.rfind('\n', record.size() - 2);
  EXPECT_NE(record.substr(last + 1), std::to_string(::getsid(0)) + "\n") << record;
}

// A deployment script that reads the installer's output must see its end when the installer
// ends, even while the product it started keeps running.
TEST_F(ShellOpenTest, TheProgramHoldsNoDescriptorOfTheInstaller) {
  int pipeEnds[2];
  // The pipe is not close-on-exec, so any program that inherits the write end would keep the read
  // end from ever seeing end of file.
  ASSERT_EQ(::pipe(pipeEnds), 0);  // inheritable on purpose
  const std::wstring program = WriteProgram(L"lingers", "3");
  ASSERT_TRUE(Platform::ShellOpen(program, L"", L"", Platform::ShowCommand::Normal));
  ASSERT_TRUE(WaitForFile(folder_ / L"record"));
  ::close(pipeEnds[1]);
  pollfd p{pipeEnds[0], POLLIN, 0};
  // The program sleeps 3 s, so readiness within 1 s after this process closes its write end means
  // no other process holds it. A return of 0 would be a timeout.
  ASSERT_EQ(::poll(&p, 1, 1000), 1) << "the started program still holds the pipe";
  char c;
  EXPECT_EQ(::read(pipeEnds[0], &c, 1), 0);
  ::close(pipeEnds[0]);
}

// The program stays a child of the installer until the installer ends; once it has ended it must
// not stay behind as a zombie while the installer lives on (the window launches more than once).
TEST_F(ShellOpenTest, AnEndedProgramIsCollectedAtTheNextLaunch) {
  const std::wstring program = folder_ / L"notes-pid";
  // The script writes its own process id to <argument>.tmp and renames it to the argument. The
  // argument is a bare name resolved in the working folder, folder_.
  ASSERT_TRUE(Platform::WriteFileAtomically(program, "#!/bin/sh\necho $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n"));
  ASSERT_TRUE(Platform::MakeExecutable(program));
  ASSERT_TRUE(Platform::ShellOpen(program, L"first", folder_.path(), Platform::ShowCommand::Normal));
  ASSERT_TRUE(WaitForFile(folder_ / L"first"));
  const std::string pid = ReadText(folder_ / L"first").substr(0, ReadText(folder_ / L"first").find('\n'));
  const std::string stat = "/proc/" + pid + "/stat";
  // Wait until it has ended (a zombie, or already gone), then launch again.
  for (int i = 0; i < 500; ++i) {
    const std::string text = ReadText(Platform::Utf8ToWide(stat));
    if (text.empty() || text.find(") Z ") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The second launch must collect the ended first program, so its /proc entry has to be gone by
  // the time ShellOpen returns.
  ASSERT_TRUE(Platform::ShellOpen(program, L"second", folder_.path(), Platform::ShowCommand::Normal));
  EXPECT_EQ(ReadText(Platform::Utf8ToWide(stat)), "") << "the first program is still a zombie";
  ASSERT_TRUE(WaitForFile(folder_ / L"second"));
}

TEST_F(ShellOpenTest, NothingToStartIsAFailure) {
  EXPECT_FALSE(Platform::ShellOpen(L"", L"", L"", Platform::ShowCommand::Normal));
  // A program whose folder does not exist cannot start there.
  const std::wstring program = WriteProgram(L"p", "0");
  // A working folder that does not exist makes ShellOpen fail, even for a valid program.
  EXPECT_FALSE(Platform::ShellOpen(program, L"", folder_ / L"missing", Platform::ShowCommand::Normal));
}

}  // namespace
