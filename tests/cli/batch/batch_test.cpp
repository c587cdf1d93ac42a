// imbrix -b as scripts use it: each job as a separate run would go, its record
// in line order, and the batch's own refusals before any job runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli/sanitizers.h"
#include "admission/hostile_files.h"
#include "pages/page_fixtures.h"
#include "support/batch_records.h"
#include "support/images.h"
#include "support/library_triggers.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "tiles/sheets.h"

namespace imbrix::test {
namespace {

using Jobs = std::vector<std::vector<std::string>>;
using Prepare = std::function<void(const TempDir&)>;

// Each job becomes one line written by quotedJobLine, so names with spaces, quotes or other bytes
// go through the batch file's quoting.
std::string batchText(const Jobs& jobs) {
  std::string text;
  for (const std::vector<std::string>& job : jobs) text += quotedJobLine(job) + "\n";
  return text;
}

// The names are compared first, so a missing file stops the check before any read.
void expectSameFiles(const TempDir& first, const TempDir& second) {
  ASSERT_EQ(first.entries(), second.entries());
  for (const std::string& name : first.entries()) {
    EXPECT_EQ(readFile(first.file(name)), readFile(second.file(name))) << name;
  }
}

// Runs `jobs` as one batch in a folder made by `prepare`, and each job as a
// separate run in a twin folder: the same exit codes, lines and files.
std::vector<BatchRecord> expectLikeSeparateRuns(const Jobs& jobs, const Prepare& prepare,
                                                const std::string& parallel = "-j1") {
  // The job list sits in a third folder so that it is not among the files compared between the
  // batch folder and the twin folder.
  TempDir batchDir, separateDir, listDir;
  prepare(batchDir);
  prepare(separateDir);
  writeFile(listDir.file("jobs"), batchText(jobs));
  const RunResult batch = runImbrix({"-b", parallel, listDir.file("jobs")}, batchDir.path());

  const std::vector<BatchRecord> records = parseBatchOutput(batch.out);
  EXPECT_EQ(records.size(), jobs.size()) << batch.out;
  bool anyFailed = false;
  std::string separateErrors;
  // The loop is bound by both counts, so a short record list is reported at the size check above
  // rather than indexed past its end.
  for (size_t i = 0; i < jobs.size() && i < records.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i + 1));
    // The separate runs go in job order in the twin folder, so a job that reads an earlier job's
    // output finds the same files the batch job did.
    const RunResult alone = runImbrix(jobs[i], separateDir.path());
    // With no comment lines in the list, job i sits on line i + 1.
    EXPECT_EQ(records[i].line, static_cast<int>(i + 1));
    EXPECT_EQ(records[i].arguments, jobs[i]);
    EXPECT_EQ(records[i].exitCode, alone.exitCode);
    EXPECT_EQ(joinedOutput(records[i]), alone.out);
    anyFailed = anyFailed || alone.exitCode != 0;
    separateErrors += alone.err;
  }
  // A batch exits 2 if any job failed, and 0 otherwise.
  EXPECT_EQ(batch.exitCode, anyFailed ? 2 : 0);
  // Not a terminal: the batch adds to what its jobs write there only the
  // summary of a batch with a failure.
  const std::string jobErrors = withoutSummary(batch.err, records);
  // Only with one job at a time is the order of the jobs' standard error fixed, so only then can
  // it be compared with the separate runs' error text.
  if (parallel == "-j1") {
    EXPECT_EQ(jobErrors, separateErrors);
  }
  expectSameFiles(batchDir, separateDir);
  return records;
}

// The middle job's input crashes the library. Its record must end with the crash message while the
// jobs on either side still succeed.
TEST(Batch, CrashingJobTouchesNeitherNeighbour) {
  if (underAddressSanitizer()) GTEST_SKIP() << "under the sanitizers a fault is theirs to report";
  const Prepare prepare = [](const TempDir& dir) {
    saveFixture(FIF_PNG, makePatternImage(16, 16, 32).get(), dir.file("a.png"));
    writeFile(dir.file("in.tif"), triggerFile(keptLibraryTriggers()[0]));
  };
  const std::vector<BatchRecord> records =
      expectLikeSeparateRuns({{"-fpng", "-ctga", "a.png", "one.tga"},
                              {"-ftif", "-ctif", "in.tif", "out.tif"},
                              {"-fpng", "-cbmp", "a.png", "two.bmp"}},
                             prepare);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].exitCode, 0);
  EXPECT_EQ(records[1].exitCode, 2);
  ASSERT_FALSE(records[1].output.empty());
  EXPECT_EQ(records[1].output.back(), "Error: The image library crashed while processing in.tif");
  EXPECT_EQ(records[2].exitCode, 0);
}

// A fault inside the library is no less one where a job's heap lies
// otherwise than a separate run's.
TEST(Batch, KeptLibraryTriggersEndAsTheirSeparateRunsDo) {
  if (underAddressSanitizer()) GTEST_SKIP() << "under the sanitizers a fault is theirs to report";
  const std::vector<LibraryTrigger> triggers = keptLibraryTriggers();
  Jobs jobs;
  for (size_t i = 0; i < triggers.size(); ++i) {
    // Each job's files named apart, a -m job's extension as it stands.
    std::vector<std::string> job = triggers[i].arguments;
    // Every name from index 2 on gets the job's index as a prefix, so the jobs' files do not
    // collide in the shared folder. A leading '.' marks an -m extension, which is left as it is.
    for (size_t name = 2; name < job.size(); ++name) {
      if (job[name][0] != '.') job[name] = std::to_string(i) + "-" + job[name];
    }
    jobs.push_back(job);
  }
  const Prepare prepare = [&](const TempDir& dir) {
    // jobs[i][2] is the renamed input, which receives that trigger's bytes.
    for (size_t i = 0; i < triggers.size(); ++i) {
      writeFile(dir.file(jobs[i][2]), triggerFile(triggers[i]));
    }
  };
  const std::vector<BatchRecord> records = expectLikeSeparateRuns(jobs, prepare);
  ASSERT_EQ(records.size(), triggers.size());
  for (size_t i = 0; i < triggers.size(); ++i) {
    SCOPED_TRACE(triggers[i].name);
    if (triggers[i].lastLine == nullptr) {
      EXPECT_EQ(records[i].exitCode, 0);
      EXPECT_TRUE(records[i].output.empty());
      continue;
    }
    EXPECT_EQ(records[i].exitCode, 2);
    ASSERT_FALSE(records[i].output.empty());
    // The expected line is the trigger's last line with its original input name, taken off the
    // end, replaced by the renamed one.
    const std::string lastLine = triggers[i].lastLine;
    const std::string name = triggers[i].arguments[2];
    EXPECT_EQ(records[i].output.back(),
              lastLine.substr(0, lastLine.size() - name.size()) + jobs[i][2]);
  }
}

// The jobs mix a pixel-budget refusal, a help request, a missing operand, an empty argument and a
// name holding a space, quotes and a non-ASCII byte. Each must fail alone while the following job
// still runs.
TEST(Batch, JobsOverThePixelBudgetOrWithUsageErrorsEndAloneAndTheNextRuns) {
  const Prepare prepare = [](const TempDir& dir) {
    for (const HostileFile& file : knownHostileFiles()) {
      if (std::string(file.name) == "huge.tga") writeFile(dir.file("huge.tga"), file.bytes);
    }
    saveFixture(FIF_PNG, makePatternImage(8, 8, 24).get(), dir.file("a.png"));
  };
  const std::vector<BatchRecord> records =
      expectLikeSeparateRuns({{"-ftga", "-cpng", "huge.tga", "out.png"},
                              {"-fpng", "-ctga", "a.png", "a.tga"},
                              {"-?"},
                              {"-fpng", "-c", "a.png"},
                              {""},
                              {"-fpng", "-ctga", "caf\xe9 \"1\".png", "x.tga"},
                              {"-fpng", "-s", "a.png", "c.png", "al.png"}},
                             prepare);
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0].output, std::vector<std::string>{"Error: Image too large: huge.tga"});
  EXPECT_EQ(records[1].exitCode, 0);
}

// A 1024 x 1024 conversion comes first and a tile split comes near the end, with short jobs
// between them. Every third short job names a missing file, for i = 0, 3 and 6. With three workers
// the records must still come out in line order.
TEST(Batch, ParallelJobsOfVeryDifferentLengthsKeepLineOrder) {
  const Prepare prepare = [](const TempDir& dir) {
    saveFixture(FIF_TARGA, makePatternImage(1024, 1024, 32).get(), dir.file("big.tga"));
    saveFixture(FIF_PNG, makePatternImage(4, 4, 32).get(), dir.file("small.png"));
  };
  Jobs jobs{{"-ftga", "-cpng", "big.tga", "big.png"}};
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    jobs.push_back({"-fpng", "-ctga", i % 3 == 0 ? "missing" + n : "small.png", "small" + n});
  }
  jobs.push_back({"-ftga", "-t", "-w64", "-h64", "big.tga", "t", ".tga"});
  jobs.push_back({"-fpng", "-cbmp", "small.png", "last.bmp"});
  expectLikeSeparateRuns(jobs, prepare, "-j3");
}

TEST(Batch, EmptyBatchRunsNothingAndSucceeds) {
  // An empty list, a lone newline, and comments with whitespace-only lines all hold no job: the
  // run writes nothing to any stream and creates no file.
  for (const std::string text : {"", "\n", "# only a comment\n\n \t \n  # another"}) {
    TempDir dir;
    writeFile(dir.file("jobs"), text);
    const RunResult run = runImbrix({"-b", "jobs"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"jobs"});
  }
}

TEST(Batch, ReadsStandardInputWhenTheFileIsDashOrAbsent) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(4, 4, 24).get(), dir.file("a.png"));
  writeFile(dir.file("jobs"), "-fpng -ctga a.png 'b c.tga'\n-fpng -ctga none.png x.tga\n");
  const RunResult fromFile = runImbrix({"-b", "jobs"}, dir.path());
  ASSERT_EQ(fromFile.exitCode, 2);
  ASSERT_EQ(parseBatchOutput(fromFile.out).size(), 2u);
  // The job list comes through standard input once with no operand and once as "-" with two
  // workers. Either way the records equal those from the file, and standard error holds only the
  // summary.
  for (const std::string& command : {std::string("exec '") + IMBRIX_BINARY + "' -b < jobs",
                                     std::string("exec '") + IMBRIX_BINARY + "' -b -j2 - < jobs"}) {
    SCOPED_TRACE(command);
    const RunResult run = runProgram({"/bin/sh", "-c", command}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, fromFile.out);
    EXPECT_EQ(withoutSummary(run.err, parseBatchOutput(run.out)), "");
  }
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"a.png", "b c.tga", "jobs"}));
}

struct TerminalRun {
  // This stays -1 if openpty fails.
  int exitCode = -1;
  std::vector<std::string> screen;  // the terminal's lines as a reader sees them at the end
  std::string out;                  // standard output, when it was not the terminal
};

// The lines a terminal shows for `text`: a carriage return goes back to the
// line's start, where what follows overwrites it, and ESC [ K erases from
// there to the line's end.
std::vector<std::string> screenLines(const std::string& text) {
  // For example, "ab\rX\n" shows "Xb", and "abc\r\033[K" shows an empty line. A final line with no
  // newline is kept only if it is not empty.
  std::vector<std::string> lines;
  std::string line;
  size_t column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.push_back(line);
      line.clear();
      column = 0;
    } else if (text.compare(i, 3, "\033[K") == 0) {
      line.resize(column);
      i += 2;
    } else if (column < line.size()) {
      line[column++] = c;
    } else {
      line += c;
      ++column;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Runs imbrix with standard error on a pseudo-terminal, and standard output
// on the same terminal or, when `outputToTerminal` is false, into a file.
TerminalRun runOnTerminal(const TempDir& dir, const std::vector<std::string>& arguments,
                          bool outputToTerminal) {
  TerminalRun run;
  int terminal = -1;
  int side = -1;
  // terminal is the controlling side that the test reads; side is the end the child writes to.
  if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return run;
  }
  std::vector<std::string> command{IMBRIX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The output folder and file name are made before the fork, so parent and child share the path.
  const TempDir outDir;
  const std::string outFile = outDir.file("out");
  const pid_t child = fork();
  if (child == 0) {
    // In the child, standard input is /dev/null, standard error is always the terminal, and
    // standard output goes to the terminal or to the file. Exit code 127 reports a failed chdir or
    // execv.
    const int nothing = open("/dev/null", O_RDONLY);
    const int out =
        outputToTerminal ? side : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(nothing, 0);
    dup2(out, 1);
    dup2(side, 2);
    close(terminal);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its copy of side so that reading the terminal ends once the child's copies
  // close.
  close(side);
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(terminal, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal is reported as 128 plus the signal number, as shells report it.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.screen = screenLines(text);
  if (!outputToTerminal) run.out = readFile(outFile);
  return run;
}

struct SummaryCase {
  std::string jobs;
  size_t records;
  std::string summary;  // the line up to its time
};

// Off a terminal, as in a CI log, the summary line is there only when a
// job failed, and standard output is the same.
TEST(Batch, TheProgressGivesWayToOneSummaryLineOnATerminalOrAfterAFailure) {
  const std::string good = "-fpng -ctga a.png b.tga\n";
  const std::string bad = "-fpng -ctga none.png c.tga\n";
  const SummaryCase cases[] = {
      {good, 1, "1 job, 0 failed"},
      {good + bad + "-?\n", 3, "3 jobs, 2 failed (lines 2, 3)"},
      {"# a comment\n" + bad + good, 2, "2 jobs, 1 failed (line 2)"},
      {bad + bad + good + bad + bad + bad + bad + bad, 8,
       "8 jobs, 7 failed (lines 1, 2, 4, 5, 6 and 2 more)"},
      {"", 0, "0 jobs, 0 failed"},
  };
  for (const SummaryCase& summaryCase : cases) {
    SCOPED_TRACE(summaryCase.jobs);
    TempDir dir;
    saveFixture(FIF_PNG, makePatternImage(4, 4, 24).get(), dir.file("a.png"));
    writeFile(dir.file("jobs"), summaryCase.jobs);
    const TerminalRun run = runOnTerminal(dir, {"-b", "-j2", "jobs"}, false);
    // On the terminal the progress must leave exactly one visible line, the summary, since
    // standard output goes to a file.
    ASSERT_EQ(run.screen.size(), 1u) << ::testing::PrintToString(run.screen);
    EXPECT_EQ(withoutTime(run.screen[0]), summaryCase.summary);
    EXPECT_EQ(parseBatchOutput(run.out).size(), summaryCase.records);
    const RunResult piped = runImbrix({"-b", "-j2", "jobs"}, dir.path());
    EXPECT_EQ(parseBatchOutput(piped.out).size(), summaryCase.records);
    // Piped, standard error is empty when nothing failed, and otherwise holds the summary as its
    // one line.
    if (summaryCase.summary.find(", 0 failed") != std::string::npos) {
      EXPECT_EQ(piped.err, "");
    } else {
      ASSERT_FALSE(piped.err.empty());
      EXPECT_EQ(piped.err.find('\n'), piped.err.size() - 1) << piped.err;
      EXPECT_EQ(withoutTime(piped.err.substr(0, piped.err.size() - 1)), summaryCase.summary);
    }
  }
}

TEST(Batch, RecordsOnTheSameTerminalEachStandOnALineOfTheirOwn) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(4, 4, 24).get(), dir.file("a.png"));
  std::string jobs;
  for (int i = 0; i < 40; ++i) {
    jobs += i % 4 == 3 ? "-fpng -ctga none.png x.tga\n"
                       : "-fpng -ctga a.png " + std::to_string(i) + ".tga\n";
  }
  writeFile(dir.file("jobs"), jobs);
  const TerminalRun run = runOnTerminal(dir, {"-b", "-j2", "jobs"}, true);
  EXPECT_EQ(run.exitCode, 2);
  // 40 records plus the summary: progress written over a record would merge lines and change this
  // count or the parsed line numbers.
  ASSERT_EQ(run.screen.size(), 41u) << ::testing::PrintToString(run.screen);
  std::string records;
  for (size_t i = 0; i < 40; ++i) records += run.screen[i] + "\n";
  const std::vector<BatchRecord> parsed = parseBatchOutput(records);
  ASSERT_EQ(parsed.size(), 40u);
  for (size_t i = 0; i < parsed.size(); ++i) EXPECT_EQ(parsed[i].line, static_cast<int>(i + 1));
  EXPECT_EQ(withoutTime(run.screen[40]), "40 jobs, 10 failed (lines 4, 8, 12, 16, 20 and 5 more)");
}

TEST(Batch, RecordsListTheFilesEachJobWroteInTheOrderWritten) {
  const Prepare prepare = [](const TempDir& dir) {
    ImagePtr sheet = makePatternImage(48, 32, 32);
    clearRectangle(sheet.get(), 16, 0, 16, 16);
    saveFixture(FIF_PNG, sheet.get(), dir.file("sheet.png"));
    saveFixture(FIF_PNG, makePatternImage(16, 16, 32).get(), dir.file("tile.png"));
    const ImagePtr first = makePatternImage(8, 8, 24);
    const ImagePtr second = makePatternImage(4, 6, 8);
    writeMultipage(FIF_TIFF, dir.file("scans.tif"), {first.get(), second.get()});
  };
  // A record's files must be listed in the order written. The 48 x 32 sheet holds six 16 x 16
  // cells with one cleared, so five tiles are numbered 0 to 4, and a "./" prefix stays as given.
  // -i rewrites the sheet and -a rewrites the TIFF. A split whose alpha cannot be saved still
  // lists the colour file it wrote, and a job that fails to load writes nothing.
  const std::vector<BatchRecord> records =
      expectLikeSeparateRuns({{"-fpng", "-t", "-w16", "-h16", "sheet.png", "./u", ".png"},
                              {"-fpng", "-t", "-w16", "-h16", "sheet.png", "t", ".png"},
                              {"-ftif", "-m", "scans.tif", "page ", ".tif"},
                              {"-fpng", "-s", "sheet.png", "colour.png", "a.png"},
                              {"-fpng", "-j", "colour.png", "a.png", "joined.png"},
                              {"-fpng", "-cbmp", "joined.png", "./joined.bmp"},
                              {"-fpng", "-i", "-w16", "-h16", "-c3", "sheet.png", "tile.png"},
                              {"-ftif", "-a", "scans.tif", "page 0-8x8-24.tif"},
                              {"-fpng", "-s", "sheet.png", "colour2.png", "none/alpha.png"},
                              {"-fpng", "-cbmp", "missing.png", "x.bmp"}},
                             prepare);
  using Names = std::vector<std::string>;
  const Names expected[] = {
      {"./u0.png", "./u1.png", "./u2.png", "./u3.png", "./u4.png"},
      {"t0.png", "t1.png", "t2.png", "t3.png", "t4.png"},
      {"page 0-8x8-24.tif", "page 1-4x6-8.tif"},
      {"colour.png", "a.png"},
      {"joined.png"},
      {"./joined.bmp"},
      {"sheet.png"},
      {"scans.tif"},
      {"colour2.png"},  // then none/alpha.png could not be saved
      {},
  };
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].files, expected[i]) << "line " << records[i].line;
  }
  EXPECT_EQ(records[8].exitCode, 2);
  ASSERT_FALSE(records[8].output.empty());
  EXPECT_EQ(records[8].output.back(), "Error: Failed to save none/alpha.png");
}

// A refusal of the batch itself: its command line, the text of the "jobs" file, and the message
// expected on standard error.
struct Refusal {
  std::vector<std::string> arguments;
  std::string jobs;  // the batch file "jobs"
  std::string err;
};

// gtest prints a parameter with this, as its arguments separated by spaces.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  for (const std::string& argument : refusal.arguments) *out << argument << ' ';
}

class BatchRefusal : public ::testing::TestWithParam<Refusal> {};

// Standard output carries records only, so the refusal goes to standard
// error, on a pipe as on a terminal.
TEST_P(BatchRefusal, ExitCodeOneOnStandardErrorAndNoJobRuns) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(4, 4, 24).get(), dir.file("a.png"));
  writeFile(dir.file("jobs"), GetParam().jobs);
  const RunResult run = runImbrix(GetParam().arguments, dir.path());
  // A refusal exits 1 before any job runs, so out.tga is never written and the folder keeps only
  // a.png and jobs.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().err);

  const TerminalRun onTerminal = runOnTerminal(dir, GetParam().arguments, false);
  EXPECT_EQ(onTerminal.exitCode, 1);
  EXPECT_EQ(onTerminal.out, "");
  // On a terminal, the screen must show exactly the lines the error text would show.
  EXPECT_EQ(onTerminal.screen, screenLines(GetParam().err));
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"a.png", "jobs"}));
}

const std::string kGoodJob = "-fpng -ctga a.png out.tga\n";

// A job count must be a whole number of at least one, attached to -j. "--" counts as a batch file
// name, both beside another name and on its own. A file that cannot be read, including a folder,
// is refused. Parse errors name the file line, comments included, and the NUL-byte line is built
// with an explicit length of 22 so that the NUL stays in the string.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRefusal,
    ::testing::Values(
        Refusal{{"-b", "-j0", "jobs"}, kGoodJob, "Error: Invalid job count specified for -j\n"},
        Refusal{{"-b", "-j", "jobs"}, kGoodJob, "Error: Invalid job count specified for -j\n"},
        Refusal{{"-b", "-j2x", "jobs"}, kGoodJob, "Error: Invalid job count specified for -j\n"},
        Refusal{{"-b", "-j-2", "jobs"}, kGoodJob, "Error: Invalid job count specified for -j\n"},
        Refusal{{"-b", "-j2", "jobs", "more"},
                kGoodJob,
                "Error: Must specify at most one batch file, after -j\n"},
        Refusal{{"-b", "jobs", "-j2"},
                kGoodJob,
                "Error: Must specify at most one batch file, after -j\n"},
        Refusal{{"-b", "jobs", "jobs"}, kGoodJob, "Error: Must specify at most one batch file\n"},
        Refusal{{"-b", "--", "jobs"}, kGoodJob, "Error: Must specify at most one batch file\n"},
        Refusal{{"-b", "--"}, kGoodJob, "Error: Failed to read batch file --\n"},
        Refusal{{"-b", "missing"}, kGoodJob, "Error: Failed to read batch file missing\n"},
        Refusal{{"-b", "."}, kGoodJob, "Error: Failed to read batch file .\n"},
        Refusal{{"-b", "jobs"},
                kGoodJob + "# fine\n-fpng -ctga 'a.png b.tga\n" + kGoodJob,
                "Error: Unclosed quote on line 3\n"},
        Refusal{{"-b", "-j1", "jobs"},
                kGoodJob + "-fpng -ctga a.png b\\",
                "Error: Backslash at the end of line 2\n"},
        Refusal{{"-b", "jobs"},
                kGoodJob + std::string("-fpng -ctga a.png b\0c\n", 22),
                "Error: Line 2 holds a NUL byte\n"}));

}  // namespace
}  // namespace imbrix::test
