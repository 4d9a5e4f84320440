// The Linux platform layer: console without a terminal, file and directory
// operations in a temporary directory, permission texts and the import path.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "common/conio.h"
#include "common/file_system.h"
#include "common/import_path.h"
#include "quenscript/errors.h"
#include "quenscript/process.h"

namespace platform_test {

namespace fs = qx_impl::file_system;

namespace {

// Gives each test a new directory of its own under /tmp and removes it afterwards. Files and
// Directories are aliases of this class, which lets two suites share the same setup and helpers.
class temp_dir : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/qx_platform_XXXXXX";
        // A fatal failure here skips the test body, but TearDown still runs. As root is assigned
        // only after success, it is then empty and the cleanup finds nothing to delete.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    // Owner rights are restored first, since entries cannot be removed from a directory without
    // write permission. FTW_DEPTH visits children before their directory, because remove() fails
    // on one that is not empty, and FTW_PHYS removes a symbolic link without following it.
    void TearDown() override {
        ::chmod(root.c_str(), 0700);
        ::nftw(root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
               FTW_DEPTH | FTW_PHYS);
    }

    std::string at(const std::string& name) const { return root + "/" + name; }

    static void write(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on file before
        // the next call reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as empty text, so an empty result does not prove that the
    // file exists.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static unsigned mode_of(const std::string& path) {
        // The structure starts zeroed, so a missing path yields mode 0. lstat reports on a link
        // itself, and the mask drops the file type bits but keeps set-id and sticky.
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
};

// Restores an environment variable when the test ends.
class env_guard {
public:
    explicit env_guard(const char* name) : name(name) {
        // The value is copied because the pointer from getenv may become invalid once the variable
        // is changed. A variable that was not set stays nullopt, distinct from one set to empty
        // text.
        if (const char* v = std::getenv(name)) saved = v;
    }
    // A variable that was absent before is removed again, not left behind as an empty one.
    ~env_guard() {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }
    void set(const char* value) const { ::setenv(name, value, 1); }
    void unset() const { ::unsetenv(name); }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name;
    std::optional<std::string> saved;
};

// --- console -------------------------------------------------------------------

TEST(Console, WithoutTerminalSizeIs80By24MinusOne) {
    if (::isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal";
    EXPECT_EQ(qx_impl::conio::terminal_width(), 79);
    EXPECT_EQ(qx_impl::conio::terminal_height(), 23);
}

TEST(Console, WithoutTerminalControlSequencesAreDropped) {
    if (::isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal";
    std::ostringstream captured;
    // The old buffer must be put back before captured is destroyed, or std::cout would keep
    // writing to a dead object. The check waits until after the swap.
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    qx_impl::conio::gotoxy(3, 4);
    qx_impl::conio::cursor(false);
    qx_impl::conio::clrscr();
    qx_impl::conio::echo(true);
    std::cout.rdbuf(saved);
    EXPECT_EQ(captured.str(), "");
}

TEST(Console, KeysComeFromTheSharedInputBufferAndEndOfInputIsAKey) {
    std::istringstream keys("ab");
    std::streambuf* saved = std::cin.rdbuf(keys.rdbuf());
    // kbhit must not consume anything: the first getch after it still has to return a.
    EXPECT_TRUE(qx_impl::conio::kbhit());
    const int a = qx_impl::conio::getch();
    const int b = qx_impl::conio::getch();
    // The two characters are used up, so the third read reports end of input as EOF instead of
    // waiting.
    const int end = qx_impl::conio::getch();
    std::cin.rdbuf(saved);
    EXPECT_EQ(a, 'a');
    EXPECT_EQ(b, 'b');
    EXPECT_EQ(end, EOF);
}

// --- permission texts and splitting ----------------------------------------------

TEST(ParseMode, AcceptsShortOctalOrExactRwxPatternOnly) {
    // Valid texts are one to four octal digits or exactly nine letters and dashes, each in its own
    // place. For rwxr-xr-- the groups are 7, 5 and 4, giving 0754. Nine dashes are a valid mode 0,
    // which is why failure is nullopt and not zero.
    const struct {
        const char* text;
        std::optional<unsigned> mode;
    } cases[] = {
        {"644", 0644},       {"0755", 0755},      {"4755", 04755},     {"7", 07},
        {"rw-r--r--", 0644}, {"rwxr-xr--", 0754}, {"---------", 0},    {"rwxrwxrwx", 0777},
        {"", std::nullopt},  {"rwx", std::nullopt}, {"12345", std::nullopt}, {"9", std::nullopt},
        {"78", std::nullopt}, {"64a", std::nullopt}, {"rwxrwxrwz", std::nullopt}, {"wrxrwxrwx", std::nullopt},
        {"rwxrwxrwxr", std::nullopt}, {"+x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(qx_system_impl::parse_mode(c.text), c.mode) << c.text;
}

TEST(Split, DropsEmptyPieces) {
    using v = std::vector<std::string>;
    // The second argument is a set of separator characters, as the last case shows by splitting at
    // both kinds of slash. A leading slash leaves no trace in the pieces, so a caller must test
    // for an absolute path separately.
    EXPECT_EQ(qx_system_impl::split("a//b/", "/"), (v{"a", "b"}));
    EXPECT_EQ(qx_system_impl::split("/x", "/"), (v{"x"}));
    EXPECT_EQ(qx_system_impl::split("", "/"), v{});
    EXPECT_EQ(qx_system_impl::split("a\\b/c", "/\\"), (v{"a", "b", "c"}));
}

TEST(IsAbsolutePath, SlashOrDriveRoot) {
    // A drive letter counts only when a colon and a backslash follow it; C:/dir and a bare C: are
    // relative.
    const struct {
        const char* path;
        bool absolute;
    } cases[] = {{"", false}, {"/usr", true}, {"C:\\dir", true}, {"C:/dir", false},
                 {"C:", false}, {"dir/x", false}, {"\\x", false}};
    for (const auto& c : cases) EXPECT_EQ(fs::is_absolute_path(c.path), c.absolute) << c.path;
}

// --- files -----------------------------------------------------------------------

using Files = temp_dir;

TEST_F(Files, ExistOpensFilesButNotDirectories) {
    write(at("f"), "x");
    EXPECT_TRUE(fs::exist(at("f")));
    // A false result does not mean the name is free, since root is there as a directory. Use
    // is_dir to tell the two apart.
    EXPECT_FALSE(fs::exist(root));
    EXPECT_FALSE(fs::exist(at("missing")));
    EXPECT_TRUE(fs::is_file(at("f")));
    EXPECT_FALSE(fs::is_dir(at("f")));
    EXPECT_TRUE(fs::is_dir(root));
    EXPECT_FALSE(fs::is_file(root));
    EXPECT_FALSE(fs::is_dir(at("missing")));
}

TEST_F(Files, ExistDoesNotWaitForAFifoWriter) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears. None exists here, so a
    // blocking open would hang the test instead of failing it.
    EXPECT_TRUE(fs::exist(at("pipe")));
    EXPECT_FALSE(fs::can_execute(at("pipe")));
}

TEST_F(Files, CanExecuteChecksTheElfMagic) {
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and E is one. The explicit length of 6 covers the four magic bytes and two more.
    write(at("elf"), std::string("\x7f" "ELF\x02\x01", 6));
    write(at("short"), std::string("\x7f" "EL", 3));
    write(at("mz"), "MZ rest");
    // The file was written without execute permission, so the answer depends on its first bytes
    // and not on its mode.
    EXPECT_TRUE(fs::can_execute(at("elf")));
    EXPECT_TRUE(fs::is_exe(at("elf")));
    EXPECT_FALSE(fs::can_execute(at("short")));
    EXPECT_FALSE(fs::can_execute(at("mz")));
    EXPECT_FALSE(fs::can_execute(at("missing")));
    EXPECT_TRUE(fs::can_execute("/bin/sh"));
}

TEST_F(Files, AccessTests) {
    write(at("f"), "x");
    EXPECT_TRUE(fs::can_read(at("f")));
    EXPECT_TRUE(fs::can_write(at("f")));
    EXPECT_FALSE(fs::can_read(at("missing")));
    // The superuser passes write checks whatever the mode bits say, so this part makes sense only
    // for an ordinary user.
    if (::geteuid() != 0) {
        ::chmod(at("f").c_str(), 0400);
        EXPECT_FALSE(fs::can_write(at("f")));
    }
}

TEST_F(Files, CopyReplacesTheDestination) {
    std::string big(300000, '\0');
    // Multiplying by 7 runs through all 256 byte values, zero and newline included, before the
    // pattern repeats. Text handling or an early stop at a zero byte would show up.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    write(at("src"), big);
    write(at("dst"), "old contents that are longer than nothing");
    EXPECT_TRUE(fs::copy(at("src"), at("dst")));
    EXPECT_EQ(read(at("dst")), big);
    EXPECT_TRUE(fs::copy(at("src"), at("new")));
    EXPECT_EQ(read(at("new")), big);
}

TEST_F(Files, CopyFromAMissingSourceLeavesTheDestinationAlone) {
    write(at("dst"), "keep");
    // The source has to be opened before the destination is created or truncated. In the other
    // order the old contents would be lost here and an empty file left behind below.
    EXPECT_FALSE(fs::copy(at("missing"), at("dst")));
    EXPECT_EQ(read(at("dst")), "keep");
    EXPECT_FALSE(fs::copy(at("missing"), at("never")));
    EXPECT_FALSE(fs::exist(at("never")));
    EXPECT_FALSE(fs::copy(root, at("never")));
    EXPECT_FALSE(fs::exist(at("never")));
}

TEST_F(Files, CopyOntoItselfKeepsTheData) {
    write(at("f"), "data");
    // Truncating the destination would empty the source as well, since they are the same file. The
    // case must be recognised before any write.
    EXPECT_FALSE(fs::copy(at("f"), at("f")));
    EXPECT_EQ(read(at("f")), "data");
}

TEST_F(Files, CopyReportsFailedWrites) {
    write(at("f"), "data");
    // /dev/full can be opened, but writes to it fail with no space left. Four bytes may sit in a
    // buffer until flush or close, so the result has to take in errors from those steps too.
    EXPECT_FALSE(fs::copy(at("f"), "/dev/full"));
    EXPECT_FALSE(fs::copy(at("f"), root));
    EXPECT_FALSE(fs::copy(at("f"), at("no/such/dir")));
}

TEST_F(Files, MoveAndRemove) {
    write(at("a"), "1");
    EXPECT_TRUE(fs::move(at("a"), at("b")));
    EXPECT_FALSE(fs::exist(at("a")));
    EXPECT_EQ(read(at("b")), "1");
    EXPECT_FALSE(fs::move(at("a"), at("c")));
    EXPECT_TRUE(fs::remove(at("b")));
    EXPECT_FALSE(fs::remove(at("b")));
    ASSERT_TRUE(fs::mkdir(at("d")));
    EXPECT_TRUE(fs::remove(at("d")));
}

TEST_F(Files, TimesAreSecondsOrZero) {
    write(at("f"), "x");
    const std::int64_t now = std::time(nullptr);
    // The margin of five seconds allows for a slow run and for file timestamps that lag behind the
    // clock.
    EXPECT_NEAR(static_cast<double>(fs::modify_time(at("f"))), static_cast<double>(now), 5.0);
    EXPECT_NEAR(static_cast<double>(fs::change_time(at("f"))), static_cast<double>(now), 5.0);
    // Zero stands for failure, so a missing file cannot be told from one dated at the epoch.
    EXPECT_EQ(fs::modify_time(at("missing")), 0);
    EXPECT_EQ(fs::change_time(at("missing")), 0);
}

TEST(CurrentDir, IsTheWorkingDirectory) {
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    EXPECT_EQ(fs::get_current_dir(), buf);
}

// --- directories -------------------------------------------------------------------

using Directories = temp_dir;

TEST_F(Directories, MkdirNeedsTheParent) {
    EXPECT_FALSE(fs::mkdir(at("a/b")));
    EXPECT_TRUE(fs::mkdir(at("a")));
    EXPECT_TRUE(fs::mkdir(at("a/b")));
    // An existing directory counts as a failure for mkdir.
    EXPECT_FALSE(fs::mkdir(at("a/b")));
    EXPECT_TRUE(fs::is_dir(at("a/b")));
}

TEST_F(Directories, MkdirPCreatesEveryMissingParent) {
    // Doubled and trailing slashes produce no empty components.
    EXPECT_TRUE(fs::mkdir_p(at("a//b/")));
    EXPECT_TRUE(fs::is_dir(at("a/b")));
    EXPECT_TRUE(fs::mkdir_p(at("a/b/c")));
    EXPECT_TRUE(fs::is_dir(at("a/b/c")));
    // An empty path has nothing to create and counts as success, whereas chmod_r refuses one.
    EXPECT_TRUE(fs::mkdir_p(""));
    write(at("file"), "x");
    EXPECT_FALSE(fs::mkdir_p(at("file/sub")));
}

TEST_F(Directories, MkdirPWorksRelativeToTheCurrentDirectory) {
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(root.c_str()), 0);
    // The working directory belongs to the whole process, so the result is stored and checked only
    // after the old directory is back.
    const bool made = fs::mkdir_p("x/y");
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_dir(at("x/y")));
}

TEST_F(Directories, ChmodTakesValidTextsOnly) {
    write(at("f"), "x");
    ASSERT_TRUE(fs::chmod(at("f"), "600"));
    EXPECT_EQ(mode_of(at("f")), 0600u);
    EXPECT_TRUE(fs::chmod(at("f"), "rwxr-x---"));
    EXPECT_EQ(mode_of(at("f")), 0750u);
    // The text must be parsed in full before the file is touched: after each refusal the mode is
    // still 0750 from the last valid call.
    for (const char* bad : {"", "999", "rwx", "u+x", "77777"}) {
        EXPECT_FALSE(fs::chmod(at("f"), bad)) << bad;
        EXPECT_EQ(mode_of(at("f")), 0750u) << bad;
    }
    EXPECT_FALSE(fs::chmod(at("missing"), "644"));
}

TEST_F(Directories, ChmodRIsRecursiveAndNeverTouchesAncestors) {
    ASSERT_TRUE(fs::mkdir_p(at("top/sub/deep")));
    write(at("top/f"), "x");
    write(at("top/sub/deep/g"), "y");
    write(at("outside"), "z");
    // chmod follows links, so applying it to this one would change the file outside the tree. The
    // walk has to leave links alone, and the 0600 check below shows that it does.
    ASSERT_EQ(::symlink(at("outside").c_str(), at("top/link").c_str()), 0);
    ::chmod(at("outside").c_str(), 0600);
    ::chmod(root.c_str(), 0700);

    EXPECT_TRUE(fs::chmod_r(at("top"), "755"));
    for (const char* p : {"top", "top/f", "top/sub", "top/sub/deep", "top/sub/deep/g"})
        EXPECT_EQ(mode_of(at(p)), 0755u) << p;
    EXPECT_EQ(mode_of(root), 0700u);
    EXPECT_EQ(mode_of(at("outside")), 0600u);  // reached only through a link inside

    EXPECT_FALSE(fs::chmod_r(at("top"), "rw"));
    EXPECT_EQ(mode_of(at("top/f")), 0755u);
    // A plain file is accepted as the starting point, and then only that file changes.
    EXPECT_TRUE(fs::chmod_r(at("top/f"), "rw-------"));
    EXPECT_EQ(mode_of(at("top/f")), 0600u);
    EXPECT_FALSE(fs::chmod_r(at("missing"), "755"));
    EXPECT_FALSE(fs::chmod_r("", "755"));
}

TEST_F(Directories, ListingHasDotEntriesAndKinds) {
    std::vector<fs::dir_entry> entries;
    ASSERT_TRUE(fs::list_directory(root, entries));
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& e : entries) {
        EXPECT_TRUE(e.name == "." || e.name == "..");
        EXPECT_EQ(e.kind, fs::type_dir);
    }
    write(at("f"), "x");
    ASSERT_TRUE(fs::mkdir(at("d")));
    // The relative target f is resolved from the directory that holds the link. The listing still
    // reports the entry as a link, not as the regular file behind it.
    ASSERT_EQ(::symlink("f", at("l").c_str()), 0);
    ASSERT_EQ(::mkfifo(at("p").c_str(), 0600), 0);
    ASSERT_TRUE(fs::list_directory(root + "/", entries));
    std::map<std::string, std::int32_t> kinds;
    // Directory order is not defined, so the entries go into a map keyed by name before they are
    // compared.
    for (const auto& e : entries) kinds[e.name] = e.kind;
    EXPECT_EQ(kinds, (std::map<std::string, std::int32_t>{{".", fs::type_dir},
                                                          {"..", fs::type_dir},
                                                          {"d", fs::type_dir},
                                                          {"f", fs::type_reg},
                                                          {"l", fs::type_lnk},
                                                          {"p", fs::type_fifo}}));
}

TEST_F(Directories, ListingFailsForWhatIsNotADirectory) {
    write(at("f"), "x");
    // The entry put in beforehand must survive all three failures: a failed listing leaves the
    // caller's vector as it was.
    std::vector<fs::dir_entry> entries{{"keep", 1}};
    EXPECT_FALSE(fs::list_directory("", entries));
    EXPECT_FALSE(fs::list_directory(at("missing"), entries));
    EXPECT_FALSE(fs::list_directory(at("f"), entries));
    EXPECT_EQ(entries.size(), 1u);
}

// --- import path ----------------------------------------------------------------------

TEST(ProcessPath, StripsTheOuterQuotes) {
    EXPECT_EQ(qx::process_path("plain"), "plain");
    EXPECT_EQ(qx::process_path("\"/a b/c\""), "/a b/c");
    // The text between the first and the last quote is kept, so a quote in the middle survives and
    // anything outside the outer pair is dropped. With a single quote there is no pair, hence the
    // error below.
    EXPECT_EQ(qx::process_path("x\"in\"side\"y"), "in\"side");
    EXPECT_EQ(qx::process_path("\"\""), "");
    try {
        qx::process_path("one\"quote");
        FAIL() << "no error";
    } catch (const qx::fatal_error& e) {
        EXPECT_STREQ(e.what(), "Fatal Error: argument syntax error.");
    }
}

TEST(ImportPath, DefaultsFollowTheEnvironment) {
    // The guards come before any change, so all three variables are restored even if the test ends
    // early.
    env_guard home("QUENSCRIPT_HOME"), extra("QX_IMPORT_PATH"), user("HOME");
    const std::string system_dir = qx::system_import_dir;
    home.unset();
    extra.unset();
    user.set("/home/someone");
    EXPECT_EQ(qx::get_sdk_path(), "/home/someone/Quenscript");
    EXPECT_EQ(qx::get_import_path(), "/home/someone/Quenscript/imports;" + system_dir);

    home.set("\"/opt/qx\"");
    // HOME is still set at this point, so QUENSCRIPT_HOME takes precedence over it. The quotes
    // around the value are stripped.
    EXPECT_EQ(qx::get_sdk_path(), "/opt/qx");
    extra.set("/a;/b");
    // The search order is the user's own entries, then the imports directory of the SDK, then the
    // system directory.
    EXPECT_EQ(qx::get_import_path(), "/a;/b;/opt/qx/imports;" + system_dir);
    // Quotes around the variable are its own: the defaults still follow.
    extra.set("\"/my dir\"");
    EXPECT_EQ(qx::get_import_path(), "/my dir;/opt/qx/imports;" + system_dir);
    extra.set("bad\"quote");
    EXPECT_THROW(qx::get_import_path(), qx::fatal_error);
}

TEST(ImportPath, PrependPutsTheScriptDirectoryFirst) {
    qx::process_context pc;
    pc.import_path = ".";
    qx::prepend_import_path("", &pc);
    EXPECT_EQ(pc.import_path, ".");
    qx::prepend_import_path("/srv/app/main.qx", &pc);
    // Only the directory part is added, and each call puts it in front of the earlier entries. A
    // relative script path is first completed with the current directory.
    EXPECT_EQ(pc.import_path, "/srv/app;.");
    qx::prepend_import_path("lib/x.qx", &pc);
    EXPECT_EQ(pc.import_path, fs::get_current_dir() + "/lib;/srv/app;.");
    qx::prepend_import_path("/top.qx", &pc);
    EXPECT_EQ(pc.import_path, ";" + fs::get_current_dir() + "/lib;/srv/app;.");
}

}  // namespace

}  // namespace platform_test
