// corvantis-tpf: template packages from the command line, with the same code
// as the Designer's Export Templates and Import Templates commands.
//
//   corvantis-tpf export FOLDER -o FILE.tpf [--no-subfolders]
//   corvantis-tpf import FILE.tpf DEST [--overwrite | --no-overwrite]
//   corvantis-tpf list FILE.tpf
//
// Without --overwrite or --no-overwrite, an import whose targets exist lists
// them, writes nothing and exits with 3, as Cancel at the Designer's prompt.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/template_package.h"

namespace {

// kNothingDone covers an export that wrote nothing, a package that cannot be read, and a plan that
// is not ready.
enum Exit {
    kOk = 0,
    kUsage = 1,
    kNothingDone = 2,  // nothing exported; not a package; package refused
    kTargetsExist = 3,
    kStopped = 4,  // the import stopped early or was not complete
};

const char kUsageText[] =
    "usage: corvantis-tpf export FOLDER -o FILE.tpf [--no-subfolders]\n"
    "       corvantis-tpf import FILE.tpf DEST [--overwrite | --no-overwrite]\n"
    "       corvantis-tpf list FILE.tpf\n";

// A null reason prints only the usage text, as when no command is given.
int Usage(const char* why) {
    if (why)
        std::fprintf(stderr, "corvantis-tpf: %s\n", why);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// An empty description prints nothing.
void Say(const std::string& text) {
    if (!text.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
}

int Export(const std::vector<std::string>& args) {
    std::string folder, output;
    bool subFolders = true;
    // An "-o" with no value after it falls through to the dash test and is rejected as unexpected,
    // as is a second FOLDER.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == "--no-subfolders") {
            subFolders = false;
        } else if (args[i].rfind("-", 0) == 0 || !folder.empty()) {
            return Usage(("unexpected argument: " + args[i]).c_str());
        } else {
            folder = args[i];
        }
    }
    if (folder.empty() || output.empty())
        return Usage("export needs a FOLDER and -o FILE.tpf");
    tpf::ExportResult r = tpf::ExportTemplates(folder, subFolders, output);
    Say(tpf::DescribeExport(r, folder, output));
    return r.status == tpf::ExportResult::Status::kWritten ? kOk : kNothingDone;
}

bool Load(const std::string& package, std::string* text) {
    std::string error;
    if (!tpf::ReadPackage(package, text, &error)) {
        Say("corvantis-tpf: " + error);
        return false;
    }
    return true;
}

int Import(const std::vector<std::string>& args) {
    std::string package, dest;
    // The mode test makes a second --overwrite or --no-overwrite, in either order, fail the match
    // and be rejected as unexpected. The first positional argument is the package, the second is
    // DEST, and a third is rejected.
    enum { kAsk, kOverwrite, kKeep } mode = kAsk;
    for (const std::string& a : args) {
        if (a == "--overwrite" && mode == kAsk) {
            mode = kOverwrite;
        } else if (a == "--no-overwrite" && mode == kAsk) {
            mode = kKeep;
        } else if (a.rfind("-", 0) == 0 || !dest.empty()) {
            return Usage(("unexpected argument: " + a).c_str());
        } else if (package.empty()) {
            package = a;
        } else {
            dest = a;
        }
    }
    if (package.empty() || dest.empty())
        return Usage("import needs FILE.tpf and DEST");
    std::string text;
    if (!Load(package, &text))
        return kNothingDone;
    // The whole import is planned before anything is written. plan.existing lists the targets
    // already at DEST.
    tpf::ImportPlan plan = tpf::PlanImport(text, dest);
    if (plan.status != tpf::ImportPlan::Status::kReady) {
        Say(tpf::DescribePlan(plan, package));
        return kNothingDone;
    }
    // Without a mode, existing targets end the run with exit 3 and nothing written. With no
    // existing targets, the import goes ahead in any mode.
    if (mode == kAsk && !plan.existing.empty()) {
        std::string list;
        for (const std::string& path : plan.existing)
            list += "\n  " + path;
        Say("Nothing was imported: these templates exist already (give --overwrite to replace "
            "them or --no-overwrite to keep them):" +
            list);
        return kTargetsExist;
    }
    tpf::ImportOptions options;
    // Only --no-overwrite sets keepExisting. --overwrite leaves the options as constructed.
    options.keepExisting = mode == kKeep;
    tpf::ImportResult r = tpf::ExecuteImport(plan, text, dest, options);
    std::string words = tpf::DescribeImport(plan, r, package);
    // When DescribeImport returns nothing, a count of the written templates is shown instead.
    if (words.empty())
        words = std::to_string(r.written) +
                (r.written == 1 ? " template was imported." : " templates were imported.");
    Say(words);
    return r.status == tpf::ImportResult::Status::kDone ? kOk : kStopped;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return Usage("list needs one FILE.tpf");
    std::string text;
    if (!Load(args[0], &text))
        return kNothingDone;
    // The plan runs against an empty destination only to read the package's folder and file
    // structure. Each folder is printed, then each of its files.
    tpf::ImportPlan plan = tpf::PlanImport(text, "");
    if (plan.status != tpf::ImportPlan::Status::kReady) {
        Say(tpf::DescribePlan(plan, args[0]));
        return kNothingDone;
    }
    for (const tpf::PlannedFolder& folder : plan.folders) {
        std::printf("%s/\n", folder.display.c_str());
        for (const tpf::PlannedFile& file : folder.files)
            std::printf("%s/%s\n", folder.display.c_str(), file.name.c_str());
    }
    // A package that ends early still has everything read so far listed before exit 4.
    if (plan.stop != tpf::ImportPlan::Stop::kNone) {
        Say("The package ends early: " + plan.stopDetail + ".");
        return kStopped;
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage(nullptr);
    std::string command = argv[1];
    // Everything after the command word goes to the command's own parser.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "export")
        return Export(args);
    if (command == "import")
        return Import(args);
    if (command == "list")
        return List(args);
    if (command == "--help" || command == "-h") {
        std::fputs(kUsageText, stdout);
        return kOk;
    }
    return Usage(("unknown command: " + command).c_str());
}
