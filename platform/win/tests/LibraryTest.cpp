/*
 * Tests the module loading layer (LoadLibrary, GetProcAddress, FreeLibrary, GetModuleFileName, and
 * the qlwin helpers ModuleName and LoadFailure) against a small test module built beside the test
 * program. Names ending in .dll, in any case, must resolve to that .so in the program folder,
 * while paths with other extensions load as given. Loads of one file share a handle and are
 * counted, so its name and file name stay valid until the last free. Damaged, foreign and special
 * files must fail with the last error set and a stated reason, while the intact copy still loads.
 */
#include "platform/win/Library.h"
#include "platform/win/Folders.h"
#include "platform/win/Threads.h"
#include "platform/win/tests/TestDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Answer = int (*)();

// QlTestModule.so lies beside the test program, in its program folder.
TEST(Library, DllNameLoadsTheSharedObjectInTheProgramFolder)
{
    // Each spelling must reach the same file, so the .dll suffix is matched without regard to
    // case.
    for (const char* name : {"QlTestModule.dll", "QlTestModule.DLL", "QlTestModule.so"}) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        auto answer = reinterpret_cast<Answer>(GetProcAddress(module, "QlTestAnswer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(GetProcAddress(module, "PluginEntry"), nullptr) << "no such export";
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(Library, PluginsKeepTheirOwnExtension)
{
    TestDir dir;
    char self[4096] = {};
    // readlink writes no terminating zero; the zeroed buffer and the size less one leave room for
    // it.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const auto module = std::filesystem::path(self).parent_path() / "QlTestModule.so";
    std::filesystem::copy_file(module, dir.path() / "QuilloFx.qli");
    HMODULE plugin = LoadLibrary((dir / "QuilloFx.qli").c_str());
    ASSERT_NE(plugin, nullptr);
    EXPECT_NE(GetProcAddress(plugin, "QlTestAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(plugin));
}

TEST(Library, ModuleNameLastsUntilTheLastFree)
{
    HMODULE first = LoadLibraryA("QlTestModule.dll");
    HMODULE second = LoadLibraryA("QlTestModule.so");
    ASSERT_NE(first, nullptr);
    // A second load of the same file returns the same handle, raising its count rather than
    // opening it again.
    ASSERT_EQ(first, second);
    EXPECT_EQ(qlwin::ModuleName(first), "QlTestModule");
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(qlwin::ModuleName(first), "QlTestModule") << "still loaded once";
    EXPECT_TRUE(FreeLibrary(first));
    // After the last free the handle no longer names a module, so the lookup yields an empty name.
    EXPECT_EQ(qlwin::ModuleName(first), "");
    int local = 0;
    EXPECT_EQ(qlwin::ModuleName(&local), "") << "not a module";
    EXPECT_EQ(qlwin::ModuleName(nullptr), "");
}

TEST(Library, ModuleFileNameIsTheLoadedFile)
{
    HMODULE module = LoadLibraryA("QlTestModule.so");
    ASSERT_NE(module, nullptr);
    char program[4096], path[4096];
    ASSERT_GT(GetModuleFileName(nullptr, program, sizeof program), 0u);
    std::string folder(program);
    // Erasing after the last '/' keeps the slash, so folder plus the file name forms the full
    // path.
    folder.erase(folder.rfind('/') + 1);
    // The count returned excludes the terminating zero: the folder's length plus the 15 characters
    // of the file name.
    EXPECT_EQ(GetModuleFileName(module, path, sizeof path), folder.size() + std::strlen("QlTestModule.so"));
    EXPECT_EQ(std::string(path), folder + "QlTestModule.so");
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleFileName(module, path, sizeof path), 0u) << "released";
    int local = 0;
    EXPECT_EQ(GetModuleFileName(&local, path, sizeof path), 0u) << "not a module";
}

TEST(Library, MissingModulesAndBadHandlesFail)
{
    TestDir dir;
    dir.write("Broken.qli", "not a shared object");
    EXPECT_EQ(LoadLibrary("QuilloKit.dll"), nullptr) << "not built beside the tests";
    EXPECT_EQ(LoadLibrary((dir / "Broken.qli").c_str()), nullptr);
    EXPECT_EQ(LoadLibrary(""), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "QlTestAnswer"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

// Files that are no module for this program are refused with a reason and
// never reach the system's loader; a copy cut short would kill the process
// there (SIGBUS), not fail.
TEST(Library, DamagedFilesAreRefusedWithTheirReason)
{
    TestDir dir;
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const auto module = std::filesystem::path(self).parent_path() / "QlTestModule.so";
    std::string whole;
    {
        std::ifstream in(module, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The module must exceed 4096 bytes so that the 4000-byte copy really is cut short.
    ASSERT_GT(whole.size(), 4096u);
    std::string foreignClass = whole;
    // Byte 4 of an ELF file's identification holds its class, so only the word size changes and
    // the rest stays intact.
    foreignClass[4] = 1; // ELFCLASS32
    dir.write("Cut.qli", whole.substr(0, 4000));
    // Sixty-four bytes is the size of a 64-bit ELF header, so the header is present but nothing it
    // points to.
    dir.write("HeadOnly.qli", whole.substr(0, 64));
    dir.write("Empty.qli", "");
    dir.write("Random.qli", std::string("\x12\x9a\x7f\x00\x01zz\xfe", 8) + std::string(200, 'q'));
    dir.write("Other.qli", foreignClass);
    ASSERT_EQ(::mkfifo((dir / "Fifo.qli").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"Cut.qli", "the file is damaged: its headers state more than its 4000 bytes hold"},
        {"HeadOnly.qli", "the file is damaged"},
        {"Empty.qli", "the file is empty"},
        {"Random.qli", "it is not a shared object"},
        {"Other.qli", "it is built for another kind of computer"},
        {"Fifo.qli", "it is not a regular file"},
        {"Missing.qli", "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Cleared first, so the check that follows proves the failing load set the last error
        // itself.
        SetLastError(0);
        EXPECT_EQ(LoadLibrary((dir / c.name).c_str()), nullptr) << c.name;
        EXPECT_NE(GetLastError(), 0u) << c.name;
        // Matched as a substring, so the reason may sit inside a longer message; the missing file
        // carries the system's own error text.
        EXPECT_NE(qlwin::LoadFailure().find(c.reason), std::string::npos) << c.name << ": " << qlwin::LoadFailure();
    }
    // The whole file still loads.
    dir.write("Whole.qli", whole);
    // Loading the full copy from the same folder under the same extension shows the refusals came
    // from the damage alone.
    HMODULE loaded = LoadLibrary((dir / "Whole.qli").c_str());
    ASSERT_NE(loaded, nullptr) << qlwin::LoadFailure();
    EXPECT_TRUE(FreeLibrary(loaded));
}

} // namespace
