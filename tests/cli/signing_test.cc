// Signed packages: keygen's key pair, package --sign's signatures beside
// both programs, and verify and unpack --key taking only a package that
// its operator's key signed, byte for byte, under its own name.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace orvanel_test {
namespace {

namespace fs = std::filesystem;

// The four digits are the server number in hex: Package asks for server 0x12, which becomes 0012
// in the program's name and 0x0012 in the trusted comment. Changing one means changing the others.
const char kProgram[] = "CTLG0012.exe";
const char kSignature[] = "CTLG0012.exe.minisig";

// `end` follows every line, the last one too, so no lines give an empty text and passing "\r\n"
// rewrites a whole file with CRLF line ends.
std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// `text` with line `index` replaced by `line`.
std::string WithLine(const std::string& text, size_t index, const std::string& line) {
  std::vector<std::string> lines = Lines(text);
  // at() throws on an index past the last line, so a file with fewer lines than a case expects
  // fails the test instead of passing unspoiled.
  lines.at(index) = line;
  return Joined(lines);
}

// `text` with the character at `at` of line `index` replaced by `c`.
std::string WithChar(const std::string& text, size_t index, size_t at, char c) {
  std::string line = Lines(text).at(index);
  line.at(at) = c;
  return WithLine(text, index, line);
}

// A catalog root with the sample catalog and the tools, a key pair made by
// keygen, and the catalog packaged and signed with it: made once, copied
// by every test that changes something.
class Signed : public ::testing::Test {
 protected:
  // Runs once per test suite, not once per program: each fixture derived from Signed, and each
  // parameterized instantiation, makes its own root, keys and package here.
  static void SetUpTestSuite() {
    made_ = new ScratchDir;
    const ScratchDir& s = *made_;
    fs::create_directories(s / "root/bin");
    // The packaging tools go under root/bin, though no argument in Package names that directory.
    // Every root that is to be packaged needs its own copy of them.
    for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
      fs::copy_file(BinDir() + "/" + tool, s / "root/bin/" + tool);
    }
    Outcome run = RunOrvanel({"create", "--db", s / "root/db", ExamplesDir() + "/catalog.json"});
    ASSERT_EQ(0, run.status) << run.err;
    run = RunOrvanel({"keygen", s / "op"});
    ASSERT_EQ(0, run.status) << run.err;
    keygen_out_ = new std::string(run.out);
    // A second pair that signs nothing. Its public key stands for a valid key that is the wrong
    // one.
    run = RunOrvanel({"keygen", s / "other"});
    ASSERT_EQ(0, run.status) << run.err;
    run = Package(s, s / "op.key");
    ASSERT_EQ(0, run.status) << run.err;
    // A successful signing run prints nothing on either stream, so output added to package shows
    // up here, before any test runs.
    ASSERT_EQ("", run.out);
    ASSERT_EQ("", run.err);
  }
  static void TearDownTestSuite() {
    delete made_;
    delete keygen_out_;
  }

  // Every path but the key's comes from `s`, so a test can package in its own directory while
  // signing with the shared key. The program lands in both `out` and root/Catalog.
  static Outcome Package(const ScratchDir& s, const std::string& key) {
    return RunOrvanel({"package", "--sign", key, "--server", "0x12", "--db", s / "root/db",
                       "--catalog", s / "out", "--work", s / "root/work"});
  }

  // A path inside the directory shared by the whole suite. Tests only read from it; one that
  // changes a file must copy it to scratch_ first, or later tests would see the change.
  static std::string Made(const std::string& name) { return *made_ / name; }

  // The catalog root made once (its tools and tables) copied into `s`.
  static void LayCopyOfRoot(const ScratchDir& s) {
    // Only bin and db are copied, not the Catalog directory that the first packaging left. Tests
    // that list root afterwards rely on this to tell whether package made anything.
    fs::create_directories(s / "root/bin");
    CopyDirFiles(Made("root/bin"), s / "root/bin");
    fs::create_directories(s / "root/db");
    CopyDirFiles(Made("root/db"), s / "root/db");
  }

  // The signed package and its signature in this test's own directory.
  void CopyPackage() {
    // copy_file fails when the target exists, so a test that calls this twice has to remove both
    // files in between.
    for (const char* name : {kProgram, kSignature}) {
      fs::copy_file(Made(std::string("out/") + name), scratch_ / name);
    }
  }

  // Static, hence one for all tests of the suite, while scratch_ below is new for each test
  // because gtest builds a fresh fixture object every time.
  static ScratchDir* made_;
  static std::string* keygen_out_;
  ScratchDir scratch_;
};

ScratchDir* Signed::made_ = nullptr;
std::string* Signed::keygen_out_ = nullptr;

TEST_F(Signed, KeygenWritesMinisignKeysAndNeverTheSecret) {
  const std::string secret = ReadFile(Made("op.key"));
  const std::string pub = ReadFile(Made("op.pub"));
  ASSERT_EQ(2u, Lines(secret).size());
  EXPECT_EQ("untrusted comment: minisign encrypted secret key", Lines(secret)[0]);
  // find() returning 0 means that the line starts with this text; the key id follows it as the
  // last word.
  EXPECT_EQ(0u, Lines(pub).at(0).find("untrusted comment: minisign public key ")) << pub;
  // The key id in the comment is the one keygen reports.
  const std::string id = Lines(pub)[0].substr(Lines(pub)[0].rfind(' ') + 1);
  EXPECT_NE(std::string::npos, keygen_out_->find("Key id " + id + ":")) << *keygen_out_;
  // The second line is the secret itself. It must not turn up in what keygen prints, where a
  // terminal log or a script could keep it.
  EXPECT_EQ(std::string::npos, keygen_out_->find(Lines(secret)[1]));
  // Comparing the whole masked mode for equality demands exactly 0600, so a stray group or other
  // bit fails as surely as a missing owner bit.
  if (!OnWindows()) {
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(Made("op.key")).permissions() & fs::perms::mask);
  }
}

TEST_F(Signed, KeygenKeepsAnExistingPairUnlessForced) {
  fs::copy_file(Made("op.key"), scratch_ / "k.key");
  fs::copy_file(Made("op.pub"), scratch_ / "k.pub");
  // Without --force the run must fail and leave both halves alone. Replacing just one would leave
  // a public key that no longer fits its secret key.
  EXPECT_TRUE(FailsWith(RunOrvanel({"keygen", scratch_ / "k"}), 1, "exists; --force replaces it"));
  EXPECT_EQ(ReadFile(Made("op.key")), ReadFile(scratch_ / "k.key"));
  EXPECT_EQ(ReadFile(Made("op.pub")), ReadFile(scratch_ / "k.pub"));

  Outcome run = RunOrvanel({"keygen", "--force", scratch_ / "k"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(ReadFile(Made("op.key")), ReadFile(scratch_ / "k.key"));
  EXPECT_NE(ReadFile(Made("op.pub")), ReadFile(scratch_ / "k.pub"));
  // Exactly two names may remain, so any temporary or backup file left by the replacement is
  // caught too.
  EXPECT_EQ((std::vector<std::string>{"k.key", "k.pub"}), ListDir(scratch_.path()));
  if (!OnWindows()) {
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(scratch_ / "k.key").permissions() & fs::perms::mask);
  }
}

TEST_F(Signed, PackagePublishesASignatureBesideEachProgramAndLeavesNoScratch) {
  // The expected names are in byte order, which puts capitals before small letters, as in Catalog,
  // bin, db below. The lookup file is published and signed here but not in `out`.
  EXPECT_EQ((std::vector<std::string>{kProgram, kSignature, "svclut.txt", "svclut.txt.minisig"}),
            ListDir(Made("root/Catalog")));
  EXPECT_EQ((std::vector<std::string>{kProgram, kSignature}), ListDir(Made("out")));
  // Package was given root/work as its work directory; its absence from this list shows that it
  // was removed after a successful run.
  EXPECT_EQ((std::vector<std::string>{"Catalog", "bin", "db"}), ListDir(Made("root")));
  EXPECT_EQ(ReadFile(Made("root/Catalog/CTLG0012.exe")), ReadFile(Made("out/CTLG0012.exe")));
  const std::string signature = ReadFile(Made("out/CTLG0012.exe.minisig"));
  // The four lines are, by index: 0 the untrusted comment, 1 the signature, 2 the trusted comment,
  // 3 the global signature. The refusal cases further down pick their lines by these numbers.
  ASSERT_EQ(4u, Lines(signature).size()) << signature;
  // The fields are separated by tabs, and the file name among them is what later ties a signature
  // to one name.
  EXPECT_NE(std::string::npos, Lines(signature)[2].find("\tfile:CTLG0012.exe\tserver:0x0012"));
  if (!OnWindows()) {
    EXPECT_NE(fs::perms::none,
              fs::status(Made("out/CTLG0012.exe")).permissions() & fs::perms::owner_exec);
  }
}

TEST_F(Signed, VerifyAcceptsBothCopiesAndShowsTheTime) {
  for (const char* dir : {"out", "root/Catalog"}) {
    Outcome run = RunOrvanel({"verify", "--key", Made("op.pub"), Made(dir) + "/" + kProgram});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    // Both searches span a line break, so they fix the order of the output as well as its words:
    // verdict, time of signing in UTC, then the trusted comment.
    EXPECT_NE(std::string::npos, run.out.find("the signature is sound.\nSigned at: ")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find(" UTC\nTrusted comment: timestamp:")) << run.out;
  }
}

TEST_F(Signed, UnpackWithTheKeyExtractsAndSaysWhenItWasSigned) {
  Outcome run =
      RunOrvanel({"unpack", "--key", Made("op.pub"), Made("out/CTLG0012.exe"), scratch_ / "in"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(0u, run.out.find("Signed at: ")) << run.out;
  // One entry more than the table files: the record .orvanel-accepted-0012, which unpack --key
  // writes and a later unpack compares against.
  EXPECT_EQ(TableFileNames("0012").size() + 1, ListDir(scratch_ / "in").size());
  // The signature's trusted comment, kept beside the catalog it installed.
  EXPECT_EQ(Lines(ReadFile(Made("out/CTLG0012.exe.minisig")))[2].substr(17) + "\n",
            ReadFile(scratch_ / "in/.orvanel-accepted-0012"));
}

TEST_F(Signed, ASignatureNamedBySigIsTaken) {
  CopyPackage();
  // With the signature moved away, nothing lies at the default place beside the package. The first
  // verify must fail and the second pass, so --sig alone makes the difference.
  fs::rename(scratch_ / kSignature, scratch_ / "elsewhere.sig");
  const std::string package = scratch_ / kProgram;
  EXPECT_EQ(1, RunOrvanel({"verify", "--key", Made("op.pub"), package}).status);
  EXPECT_EQ(0, RunOrvanel({"verify", "--key", Made("op.pub"), "--sig", scratch_ / "elsewhere.sig",
                           package})
                   .status);
}

TEST_F(Signed, CrlfLineEndsAreTaken) {
  CopyPackage();
  // Only the line ends change. The global signature covers the trusted comment, so a reader that
  // kept the carriage return as part of that comment would find the signature wrong.
  WriteFile(scratch_ / kSignature, Joined(Lines(ReadFile(scratch_ / kSignature)), "\r\n"));
  WriteFile(scratch_ / "op.pub", Joined(Lines(ReadFile(Made("op.pub"))), "\r\n"));
  Outcome run = RunOrvanel({"verify", "--key", scratch_ / "op.pub", scratch_ / kProgram});
  EXPECT_EQ(0, run.status) << run.err;
}

TEST_F(Signed, PackageSignsWithACrlfKey) {
  const ScratchDir& s = scratch_;
  LayCopyOfRoot(s);
  WriteFile(s / "k.key", Joined(Lines(ReadFile(Made("op.key"))), "\r\n"));
  // The file was just written with default permissions. A key that group or others may read is
  // refused, so without this the run could fail for its mode and say nothing about line ends.
  if (!OnWindows()) fs::permissions(s / "k.key", fs::perms::owner_read | fs::perms::owner_write);
  Outcome run = Package(s, s / "k.key");
  ASSERT_EQ(0, run.status) << run.err;
  // Checked with the original public key: the CRLF copy has to be read as the very same secret
  // key, not merely as some key that signs.
  EXPECT_EQ(0, RunOrvanel({"verify", "--key", Made("op.pub"), s / "out/CTLG0012.exe"}).status);
}

// A package refused by verify and by unpack --key, which then writes
// nothing and makes no target.
struct Refusal {
  // Also becomes part of the gtest test name, so it must be unique in its table and made of
  // letters and digits only.
  const char* name;
  // Changes the copied package, its signature or the key in `dir`.
  void (*spoil)(const std::string& dir);
  // Part of the expected error text. It differs by cause, so a case fails when the package is
  // refused for another reason than the one it was spoiled for.
  std::string message;
  // These two defaults suit most cases; an entry gives them only when it judges with another key
  // or under another package name.
  const char* key = "op.pub";
  const char* package = kProgram;
};

// gtest finds this by argument lookup and prints the case's name in failure messages rather than a
// dump of the struct's bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// Counts back from the end: 0 is the last byte, and in a file of 100 bytes 50 means index 49. An
// offset beyond the file wraps to a huge index, at which at() throws.
void FlipByte(const std::string& path, size_t at_from_end) {
  std::string bytes = ReadFile(path);
  bytes.at(bytes.size() - 1 - at_from_end) ^= 0x01;
  WriteFile(path, bytes);
}

std::string At(const std::string& dir, const char* name) { return dir + "/" + name; }

const Refusal kRefusals[] = {
    {"FirstByteChanged",
     [](const std::string& d) {
       // Flipping one bit with XOR changes the byte whatever it was, where storing a fixed value
       // might write back what was already there.
       std::string bytes = ReadFile(At(d, kProgram));
       bytes[0] ^= 0x20;
       WriteFile(At(d, kProgram), bytes);
     },
     "its bytes are not the ones that were signed"},
    {"MiddleByteChanged",
     [](const std::string& d) { FlipByte(At(d, kProgram), ReadFile(At(d, kProgram)).size() / 2); },
     "its bytes are not the ones that were signed"},
    {"LastByteChanged", [](const std::string& d) { FlipByte(At(d, kProgram), 0); },
     "its bytes are not the ones that were signed"},
    {"ByteAppended",
     [](const std::string& d) { WriteFile(At(d, kProgram), ReadFile(At(d, kProgram)) + "x"); },
     "its bytes are not the ones that were signed"},
    {"TrustedCommentChanged",
     [](const std::string& d) {
       // Both texts are 13 characters long, so only the server number changes. The signature over
       // the program still holds, and the refusal has to come from the global signature.
       std::string text = ReadFile(At(d, kSignature));
       text.replace(text.find("server:0x0012"), 13, "server:0x0013");
       WriteFile(At(d, kSignature), text);
     },
     "is not the one that was signed"},
    {"SignatureOfAnotherFile",
     [](const std::string& d) {
       // Package and signature move together, so signature and bytes still match. Only the signed
       // field file:CTLG0012.exe disagrees with the new name, which stops one server's catalog
       // from passing as another's.
       fs::rename(At(d, kProgram), At(d, "CTLG0013.exe"));
       fs::rename(At(d, kSignature), At(d, "CTLG0013.exe.minisig"));
     },
     "the signature is for another file, CTLG0012.exe", "op.pub", "CTLG0013.exe"},
    {"AnotherKey", [](const std::string&) {}, "it was signed by another key", "other.pub"},
    {"MissingSignature", [](const std::string& d) { fs::remove(At(d, kSignature)); },
     "it has no signature"},
    // "ED" becomes "Ed": the second base64 digit carries the change.
    {"LegacySignature",
     [](const std::string& d) {
       WriteFile(At(d, kSignature), WithChar(ReadFile(At(d, kSignature)), 1, 1, 'W'));
     },
     "is a legacy signature over the whole file (minisign -l)"},
    {"OtherAlgorithm",
     [](const std::string& d) {
       // Digit 0 carries the top six bits of the first algorithm byte. With 'A', which is zero,
       // the two bytes are neither "ED" nor "Ed".
       WriteFile(At(d, kSignature), WithChar(ReadFile(At(d, kSignature)), 1, 0, 'A'));
     },
     "is a signature of another algorithm"},
    {"SignatureLineNotBase64",
     [](const std::string& d) {
       WriteFile(At(d, kSignature), WithChar(ReadFile(At(d, kSignature)), 1, 5, '*'));
     },
     "its signature line is not the base64 of 74 bytes"},
    {"SignatureLineShort",
     [](const std::string& d) {
       // Dropping four digits removes exactly three bytes, 71 in place of 74. The line is still
       // sound base64, so it is the length check that must refuse it.
       std::string line = Lines(ReadFile(At(d, kSignature)))[1];
       WriteFile(At(d, kSignature), WithLine(ReadFile(At(d, kSignature)), 1, line.substr(4)));
     },
     "its signature line is not the base64 of 74 bytes"},
    {"GlobalSignatureNotBase64",
     [](const std::string& d) {
       WriteFile(At(d, kSignature), WithLine(ReadFile(At(d, kSignature)), 3, "@@@@"));
     },
     "its global signature is not the base64 of 64 bytes"},
    {"NoTrustedComment",
     [](const std::string& d) {
       // Keeps the first two lines only, so the file ends where the trusted comment should begin.
       std::vector<std::string> lines = Lines(ReadFile(At(d, kSignature)));
       WriteFile(At(d, kSignature), lines[0] + "\n" + lines[1] + "\n");
     },
     "is not a minisign signature"},
    {"HugeSignature",
     [](const std::string& d) {
       // The four good lines are still in front. The refusal must come from the file's size, not
       // from a parser that stops after line four and ignores the rest.
       WriteFile(At(d, kSignature), ReadFile(At(d, kSignature)) + std::string(100000, '#'));
     },
     "too large"},
    {"PublicKeyNotBase64",
     [](const std::string& d) {
       WriteFile(At(d, "op.pub"), WithChar(ReadFile(At(d, "op.pub")), 1, 3, '!'));
     },
     "its key line is not the base64 of 42 bytes"},
    {"PublicKeyOfAnotherAlgorithm",
     [](const std::string& d) {
       // Turns the key's algorithm from "Ed" into "ED". Those letters are right in a signature,
       // but a public key carries "Ed", so the two checks can't share one list of accepted values.
       WriteFile(At(d, "op.pub"), WithChar(ReadFile(At(d, "op.pub")), 1, 1, 'U'));
     },
     "holds a public key of another algorithm"},
    {"SecretKeyGivenAsPublic",
     [](const std::string& d) { WriteFile(At(d, "op.pub"), ReadFile(At(d, "op.key"))); },
     "op.pub is a secret key; --key takes the public key"},
    {"EmptyPublicKey", [](const std::string& d) { WriteFile(At(d, "op.pub"), ""); },
     "is not a minisign public key"},
};

// Signed brings the shared files and helpers, and WithParamInterface adds GetParam(); Signed
// itself stays usable by plain TEST_F tests.
class SignedRefusal : public Signed, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SignedRefusal, VerifyAndUnpackRefuseAndWriteNothing) {
  CopyPackage();
  // Copied for every case because some spoil the public key, one writes the secret key over it,
  // and one judges with the other pair's key.
  for (const char* key : {"op.pub", "op.key", "other.pub"}) {
    fs::copy_file(Made(key), scratch_ / key);
  }
  GetParam().spoil(scratch_.path());
  // Taken after spoil, which may itself rename or remove files. The comparison at the end then
  // shows only what the two commands did.
  const std::vector<std::string> before = ListDir(scratch_.path());
  const std::string key = scratch_ / GetParam().key;
  const std::string package = scratch_ / GetParam().package;
  EXPECT_TRUE(FailsWith(RunOrvanel({"verify", "--key", key, package}), 1, GetParam().message));
  EXPECT_TRUE(FailsWith(RunOrvanel({"unpack", "--key", key, package, scratch_ / "in"}), 1,
                        GetParam().message));
  // Compares names, so a new file or a leftover target directory `in` is caught; a change inside
  // an existing file is not.
  EXPECT_EQ(before, ListDir(scratch_.path()));
}

// The function at the end names each case after its fault, as in
// EachFault/SignedRefusal.VerifyAndUnpackRefuseAndWriteNothing/ByteAppended, in place of a bare
// index that would shift when an entry is added.
INSTANTIATE_TEST_SUITE_P(EachFault, SignedRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

// Exit status 2 stands for input or options that can't be used at all, and 1 for a package or key
// that was looked at and refused. Scripts can tell the two apart.
TEST_F(Signed, MissingFilesAreBadInput) {
  CopyPackage();
  EXPECT_TRUE(FailsWith(RunOrvanel({"verify", "--key", Made("op.pub"), scratch_ / "none.exe"}), 2,
                        "no such file"));
  EXPECT_TRUE(FailsWith(RunOrvanel({"verify", "--key", scratch_ / "none.pub", scratch_ / kProgram}),
                        2, "no such file"));
  EXPECT_TRUE(FailsWith(RunOrvanel({"verify", scratch_ / kProgram}), 2, "--key"));
  // Without a key there is nothing to judge a signature by, so --sig alone is an error; ignoring
  // it would leave the caller thinking the package had been checked.
  EXPECT_TRUE(FailsWith(
      RunOrvanel({"unpack", "--sig", scratch_ / kSignature, scratch_ / kProgram, scratch_ / "in"}),
      2, "--sig needs --key"));
  EXPECT_FALSE(FileExists(scratch_ / "in"));
}

// package --sign refuses a secret key it cannot use before it makes
// anything: no program, no signature, no scratch.
struct KeyRefusal {
  const char* name;
  // Takes the text of a good key file and returns the spoiled text, touching no file. For example,
  // cutting the key line to 56 digits leaves 42 bytes, the size of a public key.
  std::string (*spoil)(const std::string& key);
  std::string message;
};

void PrintTo(const KeyRefusal& c, std::ostream* os) { *os << c.name; }

// The secret key's bytes start "Ed", 00 00 (no KDF), "B2": eight base64
// digits.
const KeyRefusal kKeyRefusals[] = {
    {"Encrypted",
     [](const std::string& k) { return WithLine(k, 1, "RWRTY0Iy" + Lines(k)[1].substr(8)); },
     "is encrypted with a password, which orvanel does not ask for: make the key with "
     "'minisign -G -W'"},
    {"UnknownKdf",
     [](const std::string& k) { return WithLine(k, 1, "RWR4eEIy" + Lines(k)[1].substr(8)); },
     "names a key derivation minisign does not know"},
    {"OtherAlgorithm",
     [](const std::string& k) { return WithLine(k, 1, "UlMAAEIy" + Lines(k)[1].substr(8)); },
     "holds a secret key of another algorithm"},
    {"ChecksumWrong",
     [](const std::string& k) { return WithChar(k, 1, 200, Lines(k)[1][200] == 'A' ? 'B' : 'A'); },
     "is damaged: its checksum does not match the key"},
    {"NotBase64", [](const std::string& k) { return WithChar(k, 1, 20, '~'); },
     "its key line is not the base64 of 158 bytes"},
    {"Truncated", [](const std::string& k) { return WithLine(k, 1, Lines(k)[1].substr(0, 100)); },
     "its key line is not the base64 of 158 bytes"},
    {"PublicKeyGivenAsSecret",
     [](const std::string& k) { return WithLine(k, 1, Lines(k)[1].substr(0, 56)); },
     "k.key is a public key; --sign takes the secret key"},
    {"NoComment", [](const std::string& k) { return Lines(k)[1] + "\n"; },
     "is not a minisign secret key"},
};

// Serves plain TEST_F tests as well as the table. Those have no parameter and can't call
// GetParam(), which is why the helpers take the key as text.
class SignedKeyRefusal : public Signed, public ::testing::WithParamInterface<KeyRefusal> {
 protected:
  // A root like the one made once, with the key spoiled; what packaging
  // with it returned.
  Outcome PackageWith(const std::string& key_text) {
    LayRoot(key_text);
    return Package(scratch_, scratch_ / "k.key");
  }

  void LayRoot(const std::string& key_text) {
    const ScratchDir& s = scratch_;
    LayCopyOfRoot(s);
    WriteFile(s / "k.key", key_text);
    // Gives the key an acceptable mode, so that a refusal is about its content. The test of
    // permissive modes widens it again itself.
    if (!OnWindows()) fs::permissions(s / "k.key", fs::perms::owner_read | fs::perms::owner_write);
  }

  // Looks at root and `out` only. Key files that a test puts directly in scratch_ don't count, but
  // a Catalog or work directory does.
  void ExpectNothingMade() {
    EXPECT_EQ((std::vector<std::string>{"bin", "db"}), ListDir(scratch_ / "root"));
    EXPECT_FALSE(FileExists(scratch_ / "out"));
  }
};

TEST_P(SignedKeyRefusal, PackageRefusesBeforeMakingAnything) {
  const std::string key = GetParam().spoil(ReadFile(Made("op.key")));
  Outcome run = PackageWith(key);
  EXPECT_TRUE(FailsWith(run, 1, GetParam().message));
  // The message names the file, never what it holds.
  for (const std::string& line : Lines(key)) {
    // Takes 20 characters from the middle of each long line, so a message quoting a good part of
    // the key is noticed. Lines over 40 characters always have that many from index 20 on; shorter
    // ones are passed over.
    if (line.size() > 40) {
      EXPECT_EQ(std::string::npos, run.err.find(line.substr(20, 20)));
    }
  }
  ExpectNothingMade();
}

INSTANTIATE_TEST_SUITE_P(EachFault, SignedKeyRefusal, ::testing::ValuesIn(kKeyRefusals),
                         [](const ::testing::TestParamInfo<KeyRefusal>& info) {
                           return std::string(info.param.name);
                         });

// The key with its checksum all zeros, as minisign -W writes it, signs.
TEST_F(SignedKeyRefusal, ZeroChecksumIsTaken) {
  // The last 32 bytes: the final 43 digits hold 32 bytes and the padding
  // ("AAAA...A=" is base64 of zeros when the preceding digits end whole).
  std::string line = Lines(ReadFile(Made("op.key")))[1];
  // 158 bytes: digits 0..211; bytes 126..157 start in digit 168 at bit 0.
  line = line.substr(0, 168) + std::string(43, 'A') + "=";
  // Only the checksum differs from the good key. A single wrong digit there is refused as damage,
  // while all zeros count as no checksum and are taken.
  Outcome run = PackageWith(WithLine(ReadFile(Made("op.key")), 1, line));
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(0,
            RunOrvanel({"verify", "--key", Made("op.pub"), scratch_ / "out/CTLG0012.exe"}).status);
}

TEST_F(SignedKeyRefusal, KeyOthersMayReadIsRefused) {
  if (OnWindows()) GTEST_SKIP() << "Windows keeps keys private by ACL";
  LayRoot(ReadFile(Made("op.key")));
  // Each bit is tried alone, since permissions() replaces the mode rather than adding to it. A
  // check that looked at only one of the two would fail in one of the rounds.
  for (fs::perms extra : {fs::perms::group_read, fs::perms::others_read}) {
    fs::permissions(scratch_ / "k.key", fs::perms::owner_read | fs::perms::owner_write | extra);
    EXPECT_TRUE(FailsWith(Package(scratch_, scratch_ / "k.key"), 1, "chmod 600"));
    ExpectNothingMade();
  }
}

TEST_F(Signed, SignatureThatIsALinkIsRefused) {
  if (OnWindows()) GTEST_SKIP() << "links need privileges on Windows";
  fs::copy_file(Made("out/CTLG0012.exe"), scratch_ / kProgram);
  // The link leads to the genuine signature of these very bytes, so the link itself is the only
  // thing left to refuse.
  fs::create_symlink(Made("out/CTLG0012.exe.minisig"), scratch_ / kSignature);
  EXPECT_TRUE(FailsWith(RunOrvanel({"verify", "--key", Made("op.pub"), scratch_ / kProgram}), 1,
                        "a signature file that is a symbolic link is refused"));
}

// --- keys judged right -------------------------------------------------

TEST_F(SignedKeyRefusal, PublicKeyGivenToSignIsNamedBeforeItsMode) {
  LayRoot(ReadFile(Made("op.key")));
  // The copy gets no narrowed mode, unlike k.key. Whatever its mode, the message must say that the
  // key is the wrong half and not advise a chmod, which would not help.
  fs::copy_file(Made("op.pub"), scratch_ / "op.pub");
  Outcome run = Package(scratch_, scratch_ / "op.pub");
  EXPECT_TRUE(FailsWith(run, 1, "op.pub is a public key; --sign takes the secret key, "));
  // The message also points to the secret key's file, op.key, worked out from the name op.pub.
  EXPECT_NE(std::string::npos, run.err.find("op.key")) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("chmod")) << run.err;
  ExpectNothingMade();
}

TEST_F(SignedKeyRefusal, KeyOfAnotherUserIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps keys private by ACL";
#else
  // Inside the #else because geteuid and chown come from unistd.h, which is not included on
  // Windows.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  LayRoot(ReadFile(Made("op.key")));
  // The mode is still 0600, and root can read the file whoever owns it. The refusal therefore has
  // to come from comparing owners.
  ASSERT_EQ(0, chown((scratch_ / "k.key").c_str(), 65534, 65534));
  EXPECT_TRUE(FailsWith(Package(scratch_, scratch_ / "k.key"), 1,
                        "the secret key belongs to another user (uid 65534"));
  ExpectNothingMade();
#endif
}

// Base64 of the tests' own, for changing a signature's bytes.
const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Shifts in six bits per digit and writes a byte whenever eight are there; leftover bits are
// dropped. "RUQ=" gives 6, then 12 bits, which yield 0x45 and leave 4, then 10, which yield 0x44
// and leave 2: "ED". Before any '=' the text may hold base64 digits only.
std::vector<uint8_t> FromBase64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<uint32_t>(std::strchr(kDigits, c) - kDigits);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Older bits remain above the wanted byte; the cast to eight bits cuts them off, so `bits`
      // never needs clearing.
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

// Packs three bytes into 24 bits and writes them as four digits, with '=' for each missing byte.
// The single byte 0x45 gives 17 and 16, so "RQ==". A signature of 74 bytes ends in one '=', one of
// 64 bytes in two.
std::string ToBase64(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= bytes[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// S + L in place of S (32 bytes, little-endian, at `at`): the same
// signature in a second form, which libgcrypt alone would take.
void AddGroupOrder(std::vector<uint8_t>* bytes, size_t at) {
  static const uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                     0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                     0,    0,    0,    0,    0,    0,    0,    0,
                                     0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned carry = 0;
  for (size_t i = 0; i < 32; ++i) {
    // Adds byte by byte from the lowest, as on paper: 0xff + 0xed is 0x1ec, so 0xec is stored and
    // 1 carried. Nothing is carried out of the last byte, since a reduced S is below L and twice L
    // still fits in 32 bytes.
    const unsigned sum = (*bytes)[at + i] + kOrder[i] + carry;
    (*bytes)[at + i] = static_cast<uint8_t>(sum);
    carry = sum >> 8;
  }
}

TEST_F(Signed, UnreducedSignaturesAreRefused) {
  for (size_t line : {1, 3}) {
    // The second round needs fresh files, or it would meet the first round's damage. In the first
    // round there is nothing to remove, and remove() just returns false.
    fs::remove(scratch_ / kProgram);
    fs::remove(scratch_ / kSignature);
    CopyPackage();
    const std::string text = ReadFile(scratch_ / kSignature);
    std::vector<uint8_t> bytes = FromBase64(Lines(text)[line]);
    // The signature line holds "ED", the key id, R, S; the global one R, S.
    AddGroupOrder(&bytes, bytes.size() - 32);
    WriteFile(scratch_ / kSignature, WithLine(text, line, ToBase64(bytes)));
    EXPECT_TRUE(FailsWith(RunOrvanel({"verify", "--key", Made("op.pub"), scratch_ / kProgram}), 1,
                          "holds a signature in a second, unreduced form"))
        << line;
  }
}

// --- fresh catalogs only ------------------------------------------------

// The signed package made once, a package signed after it, and what
// unpacking them gives.
class Fresh : public Signed {
 protected:
  // A package of the same catalog signed at least a second after the first.
  std::string LaterPackage() {
    // Timestamps are whole seconds, and a package of the same age as the installed one is not
    // refused. Without waiting for the next second, the two could count as equally old.
    const long long first = std::stoll(TrustedField(Made("out/CTLG0012.exe.minisig"), "timestamp"));
    while (static_cast<long long>(std::time(nullptr)) <= first) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const ScratchDir& s = scratch_;
    LayCopyOfRoot(s);
    Outcome run = Package(s, Made("op.key"));
    // EXPECT because ASSERT can't be used in a function that returns a value; the path is returned
    // even when packaging failed.
    EXPECT_EQ(0, run.status) << run.err;
    return s / "out/CTLG0012.exe";
  }

  // Returns the value after "name:" up to the next tab or the line's end, or "" when the field is
  // missing. In "trusted comment: timestamp:1700000000" followed by a tab, the name is at 17 and
  // the tab at 37, so 37 - 17 - 9 - 1 = 10 characters are taken.
  static std::string TrustedField(const std::string& signature, const std::string& name) {
    const std::string comment = Lines(ReadFile(signature)).at(2);
    const size_t at = comment.find(name + ":");
    if (at == std::string::npos) return "";
    const size_t end = comment.find('\t', at);
    return comment.substr(at + name.size() + 1,
                          end == std::string::npos ? end : end - at - name.size() - 1);
  }

  // Always unpacks into the same directory, because a package's age is judged against the record
  // that an earlier unpack left there. Options go before the package and the target.
  Outcome Unpack(const std::string& package, const std::vector<std::string>& more = {}) {
    std::vector<std::string> words = {"unpack", "--key", Made("op.pub")};
    words.insert(words.end(), more.begin(), more.end());
    words.push_back(package);
    words.push_back(scratch_ / "in");
    return RunOrvanel(words);
  }
};

TEST_F(Fresh, AnOlderPackageIsRefusedNamingBothTimesUnlessAllowed) {
  const std::string later = LaterPackage();
  ASSERT_EQ(0, Unpack(later).status);
  // Taken between the two runs, so the comparison below shows that the refused package changed
  // nothing that was installed.
  const auto installed = Snapshot(scratch_ / "in");
  Outcome run = Unpack(Made("out/CTLG0012.exe"));
  EXPECT_TRUE(FailsWith(run, 1, "CTLG0012.exe is refused: it was signed at "));
  EXPECT_NE(std::string::npos, run.err.find(", before the catalog of server 0x0012 installed in "))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("--allow-older takes it")) << run.err;
  // Both times, as verify shows them.
  for (const std::string& signature : {Made("out/CTLG0012.exe.minisig"), later + ".minisig"}) {
    // The package's path is the signature's without its last eight characters, ".minisig".
    Outcome shown = RunOrvanel({"verify", "--key", Made("op.pub"), "--sig", signature,
                                signature.substr(0, signature.size() - 8)});
    const std::string at = Lines(shown.out).at(1).substr(std::string("Signed at: ").size());
    EXPECT_NE(std::string::npos, run.err.find(at)) << at << "\n" << run.err;
  }
  EXPECT_EQ(installed, Snapshot(scratch_ / "in"));
  // The same package again is taken; the older one with --allow-older, and
  // then it is the one recorded.
  EXPECT_EQ(0, Unpack(later).status);
  run = Unpack(Made("out/CTLG0012.exe"), {"--allow-older"});
  ASSERT_EQ(0, run.status) << run.err;
  // "trusted comment: " is 17 characters long; the record holds the rest of the line. It is now
  // the older package's, so later unpacks are measured against that one.
  EXPECT_EQ(Lines(ReadFile(Made("out/CTLG0012.exe.minisig")))[2].substr(17) + "\n",
            ReadFile(scratch_ / "in/.orvanel-accepted-0012"));
}

TEST_F(Fresh, ARecordThatIsALinkIsNeitherReadNorWrittenThrough) {
  if (OnWindows()) GTEST_SKIP() << "links need privileges on Windows";
  fs::create_directories(scratch_ / "in");
  // A timestamp of 1 is older than any package signed here. Were the link followed, the package
  // would pass as newer, so only a check for the link itself can refuse it.
  WriteFile(scratch_ / "elsewhere", "timestamp:1\n");
  fs::create_symlink(scratch_ / "elsewhere", scratch_ / "in/.orvanel-accepted-0012");
  EXPECT_TRUE(FailsWith(Unpack(Made("out/CTLG0012.exe")), 1, "a symbolic link is refused"));
  EXPECT_EQ("timestamp:1\n", ReadFile(scratch_ / "elsewhere"));
  // The link is still the only entry, which means that the refusal came before any table was
  // written.
  EXPECT_EQ(std::vector<std::string>{".orvanel-accepted-0012"}, ListDir(scratch_ / "in"));
}

TEST_F(Fresh, AnExpiredPackageIsRefusedAndAFreshOneShowsItsExpiry) {
  const ScratchDir& s = scratch_;
  LayCopyOfRoot(s);
  // One package that stays valid while the test runs and one that soon lapses, each in a catalog
  // directory of its own because both have the same file name.
  for (const char* duration : {"12h", "1s"}) {
    Outcome run = RunOrvanel({"package", "--sign", Made("op.key"), "--expires", duration,
                              "--server", "0x12", "--db", s / "root/db", "--catalog",
                              s / (std::string("out-") + duration), "--work", s / "root/work"});
    ASSERT_EQ(0, run.status) << run.err;
  }
  const std::string fresh = s / "out-12h/CTLG0012.exe";
  Outcome run = RunOrvanel({"verify", "--key", Made("op.pub"), fresh});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\nExpires at: ")) << run.out;
  const long long signed_at = std::stoll(TrustedField(fresh + ".minisig", "timestamp"));
  // The expiry counts from the signed timestamp, not from a second reading of the clock: 12h must
  // be exactly 43200 seconds later, so even one second of drift fails.
  EXPECT_EQ(std::to_string(signed_at + 12 * 3600), TrustedField(fresh + ".minisig", "expires"));
  // minisign's format holds the field like any other (the interop test
  // verifies such a signature with minisign itself).
  const std::string stale = s / "out-1s/CTLG0012.exe";
  const long long expires = std::stoll(TrustedField(stale + ".minisig", "expires"));
  // Stops as soon as the clock reaches the expiry time, so that second already counts as expired.
  while (static_cast<long long>(std::time(nullptr)) < expires) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(FailsWith(RunOrvanel({"verify", "--key", Made("op.pub"), stale}), 1,
                        "CTLG0012.exe is refused: it expired at "));
  EXPECT_TRUE(FailsWith(Unpack(stale), 1, "it expired at "));
  EXPECT_FALSE(FileExists(scratch_ / "in"));
  // The space in "12 h" makes it malformed. It must be turned down as a bad option, not read as 12
  // of some default unit.
  EXPECT_TRUE(
      FailsWith(RunOrvanel({"package", "--sign", Made("op.key"), "--expires", "12 h", "--server",
                            "0x12", "--db", s / "root/db", "--catalog", s / "out-bad"}),
                2, "--expires takes a number and a unit"));
}

TEST_F(Signed, EitherOfTwoKeysIsTakenByTheSignaturesKeyId) {
  const std::string package = Made("out/CTLG0012.exe");
  // The right key comes second, so verify may not stop at the first key that fails to match.
  EXPECT_EQ(
      0,
      RunOrvanel({"verify", "--key", Made("other.pub"), "--key", Made("op.pub"), package}).status);
  Outcome run = RunOrvanel(
      {"unpack", "--key", Made("other.pub"), "--key", Made("op.pub"), package, scratch_ / "in"});
  EXPECT_EQ(0, run.status) << run.err;
  // Two keys are given and neither fits. The message has to name both, joined by " or ", so that
  // the operator sees what was tried.
  run = RunOrvanel({"verify", "--key", Made("other.pub"), "--key", Made("other.pub"), package});
  EXPECT_TRUE(FailsWith(run, 1, "it was signed by another key"));
  EXPECT_NE(std::string::npos, run.err.find(" or ")) << run.err;
}

TEST_F(Signed, TheLookupFileIsSignedAndVerified) {
  const std::string lookup = Made("root/Catalog/svclut.txt");
  Outcome run = RunOrvanel({"verify", "--key", Made("op.pub"), lookup});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\tfile:svclut.txt\t")) << run.out;
  fs::copy_file(lookup, scratch_ / "svclut.txt");
  fs::copy_file(lookup + ".minisig", scratch_ / "svclut.txt.minisig");
  // Adds one well-formed line. The file would still read as a lookup table, and only its signature
  // shows that it was changed.
  WriteFile(scratch_ / "svclut.txt", ReadFile(scratch_ / "svclut.txt") + "9,9\r\n");
  EXPECT_TRUE(FailsWith(RunOrvanel({"verify", "--key", Made("op.pub"), scratch_ / "svclut.txt"}), 1,
                        "svclut.txt is refused: its bytes are not the ones that were signed"));
}

TEST_F(Signed, UnpackSaysWhatItReplaced) {
  // Runs without --key, which unpack accepts, and fills the directory so that the second run has a
  // catalog to replace.
  ASSERT_EQ(0, RunOrvanel({"unpack", Made("out/CTLG0012.exe"), scratch_ / "in"}).status);
  Outcome run = RunOrvanel({"unpack", Made("out/CTLG0012.exe"), scratch_ / "in"});
  ASSERT_EQ(0, run.status) << run.err;
  const std::string bytes = ReadFile(scratch_ / "in/CAT_0012.dbf");
  char date[16];
  // Bytes 1 to 3 of a dBASE header are the years since 1900, the month and the day: 124 gives
  // 2024. The year goes through unsigned char because a signed char would turn 128 and above
  // negative.
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + static_cast<unsigned char>(bytes[1]),
                bytes[2], bytes[3]);
  EXPECT_EQ(0u, run.out.find("Replaced the catalog of server 0x0012 (tables of " +
                             std::string(date) + ") in "))
      << run.out;
  // No key was given, so there is no signing time to report, and the line about the replacement is
  // all that is printed.
  EXPECT_EQ(1u, Lines(run.out).size()) << run.out;
}

// A file larger than any catalog's package is refused before it is read
// (a sparse file: it takes no room), by verify and by unpack --key.
TEST_F(Signed, APackageLargerThanTheBoundIsNotRead) {
  CopyPackage();
  std::error_code error;
  // 20 GiB. The shift is done in uintmax_t, since the result doesn't fit in a 32-bit int.
  fs::resize_file(scratch_ / kProgram, uintmax_t{20} << 30, error);
  if (error) GTEST_SKIP() << "no sparse files here";
  for (const char* command : {"verify", "unpack"}) {
    std::vector<std::string> words = {command, "--key", Made("op.pub"), scratch_ / kProgram};
    if (std::string(command) == "unpack") words.push_back(scratch_ / "in");
    // The signature beside it no longer fits these bytes either, but finding that out would mean
    // reading all 20 GiB. The message shows that the size was judged first.
    EXPECT_TRUE(FailsWith(RunOrvanel(words), 1, "bytes are more than a catalog's package can be"))
        << command;
  }
  EXPECT_FALSE(FileExists(scratch_ / "in"));
}

// A table file beyond what a receiver takes is not packaged, checks or
// none: every receiver would refuse the package.
TEST_F(Signed, PackageRefusesATableLargerThanReceiversTake) {
  LayCopyOfRoot(scratch_);
  std::error_code error;
  // The category table's index may be 429 753 344 bytes (doc/package-bounds.md).
  fs::resize_file(scratch_ / "root/db/CAT_0012.cdx", 429753345u, error);
  if (error) GTEST_SKIP() << "no sparse files here";
  // Neither signed nor checked: --no-check turns off the checks of the tables' content, but the
  // size bound has to hold all the same.
  Outcome run =
      RunOrvanel({"package", "--no-check", "--server", "0x12", "--db", scratch_ / "root/db",
                  "--catalog", scratch_ / "out", "--work", scratch_ / "root/work"});
  // The file is one byte over the bound, so the test also fixes that the limit is exact and that
  // the message gives both numbers.
  EXPECT_TRUE(FailsWith(run, 1,
                        "CAT_0012.cdx: 429753345 bytes, more than the category table's "
                        "index can hold (429753344); receivers would refuse the package"));
  // Neither Catalog nor work has appeared, so the size is judged before package makes any
  // directory.
  EXPECT_EQ((std::vector<std::string>{"bin", "db"}), ListDir(scratch_ / "root"));
}

}  // namespace
}  // namespace orvanel_test
