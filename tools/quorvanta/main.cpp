// quorvanta: evaluate the library's exports from the command line.
//
// The module is loaded at run time by path, exactly as a host loads it, and
// every export is bound by name.  Each result is printed as the shortest
// decimal that reads back to the same double, then its bit pattern.
#include <csignal>
#include <string>
#include <vector>

#include "commands.h"
#include "input.h"
#include "module.h"
#include "numbers.h"
#include "output.h"

namespace {

using namespace quorvanta::tool;

// Adjacent literals joined into one string, which main prints for --help and then returns 0. It
// describes the option spellings, number forms and exit statuses that the code accepts and
// returns, so a change to one of those needs the matching change here.
const char* const usage_text =
    "usage: quorvanta [--module PATH] [--with-input] FUNCTION ARGS...\n"
    "       quorvanta [--module PATH] [--with-input] [-]   (one call per line on standard input)\n"
    "       quorvanta [--module PATH] check [--exact-nan] FILE\n"
    "       quorvanta [--module PATH] csv [--separator=SEP] [--decimal=MARK] FUNCTION [FILE]\n"
    "\n"
    "Evaluates an export of the Quorvanta module, which is loaded at run time.\n"
    "\n"
    "functions:\n"
    "  alnorm X UPPER       normal tail area at X: UPPER 1 upper, 0 lower\n"
    "  bivnor H K R         P(X > H, Y > K) with correlation R; -1 when |R| > 1\n"
    "  fastbivnor H K R     the same through the by-reference export\n"
    "The results are those of the module's method, bit for bit: accurate to\n"
    "about 1e-9 in absolute terms, not in relative terms for small probabilities.\n"
    "\n"
    "the accurate family (libquorvanta_accurate.so.1 beside the module), each\n"
    "result the exact value rounded to nearest:\n"
    "  norm_cdf X           Phi(X) = P(X' <= X), the normal distribution function\n"
    "  norm_sf X            Q(X) = P(X' > X) = Phi(-X), its complement\n"
    "  norm_logcdf X        log Phi(X), finite also where Phi(X) underflows\n"
    "  norm_pdf X           the density exp(-X^2/2) / sqrt(2 pi)\n"
    "  log X                the natural logarithm\n"
    "and the bivariate normal distribution with correlation RHO, each result\n"
    "within one unit in the last place of the exact value, tails included:\n"
    "  bvn_cdf X Y RHO      Phi2(X, Y; RHO) = P(X' <= X, Y' <= Y)\n"
    "  bvn_sf H K RHO       P(X' > H, Y' > K), the upper orthant\n"
    "  bvn_logcdf X Y RHO   log Phi2, finite also where Phi2 underflows\n"
    "  bvn_logsf H K RHO    log P(X' > H, Y' > K)\n"
    "  bvn_rect A1 B1 A2 B2 RHO  P(A1 < X' <= B1, A2 < Y' <= B2)\n"
    "  bvn_pdf X Y RHO      the density phi2(X, Y; RHO)\n"
    "(NaN for |RHO| > 1 or a NaN argument; infinite limits give the limits.)\n"
    "\n"
    "numbers, each with an optional + or - sign: a decimal (0.5, 1e-300, .5, 5.),\n"
    "a hex float (0x1.8p+1, 0X1P-3), inf, infinity or nan in any mix of case,\n"
    "or a raw bit pattern of exactly 16 hex digits (bits:3FB000EC7838AE5C).\n"
    "A printed bit pattern (0x and 16 hex digits, no p exponent) is refused:\n"
    "write it as bits:.  A decimal out of range reads as the compiler reads it:\n"
    "inf, or 0 with its sign.  UPPER is a decimal integer in the 32-bit signed\n"
    "range, with at most one sign.\n"
    "\n"
    "Each result is printed as the shortest decimal that reads back to the same\n"
    "double, followed by its bit pattern:  0.06251409468739538 0x3FB000EC7838AE5C\n"
    "In batch mode words are separated by spaces or tabs, lines end at LF, CRLF\n"
    "or CR, and blank lines and lines whose first word starts with # are\n"
    "skipped; a # after a call is not a comment but an extra argument (an error).\n"
    "A line holding any other control character (a NUL byte, say) is an error.\n"
    "Every mode reads UTF-8 (a byte-order mark is dropped) and UTF-16 with its\n"
    "byte-order mark.  When standard output is not a terminal it is written in\n"
    "large blocks.\n"
    "\n"
    "check FILE reads lines of a call followed by its expected result, either as a\n"
    "bit pattern (bivnor 1 1 0.5 0x3FB000EC7838AE5C) or as the evaluator prints it\n"
    "with --with-input (bivnor 1 1 0.5 0.06251409468739538 0x3FB000EC7838AE5C), and\n"
    "reports every result whose bits differ, with its line, and a summary.  A file\n"
    "made by one build with --with-input thus proves that another gives the same\n"
    "bits.  A NaN result matches any expected NaN, since a NaN's sign and payload\n"
    "are the platform's; --exact-nan compares them too.  FILE may be - for\n"
    "standard input; a file with no case is an error.\n"
    "\n"
    "csv FUNCTION [FILE] reads CSV as spreadsheets export it (FILE or - for\n"
    "standard input): fields separated by commas, semicolons or tabs (the first\n"
    "record tells; --separator=, or ; or tab sets it), optionally in double\n"
    "quotes (\"\" for a quote; separators and line breaks inside quotes are\n"
    "data), spaces around fields ignored, and an optional header row (a first\n"
    "row with text and no number).  With semicolons or tabs a decimal comma is\n"
    "read as well as a point, and the results are written with the decimal mark\n"
    "of the first row of data (--decimal=. or --decimal=, sets it).  Each record\n"
    "holds the function's arguments in order: h,k,r for bivnor and fastbivnor,\n"
    "x,upper for alnorm, x for the accurate family's functions of one argument,\n"
    "x,y,rho or h,k,rho for bvn_*, a1,b1,a2,b2,rho for bvn_rect; empty fields right of them\n"
    "are ignored.  It writes CSV\n"
    "with the same separator: the argument columns (of the input's header, or\n"
    "their names) followed by p,bits, then for each record its argument fields,\n"
    "the result's shortest decimal and its bit pattern.  A bad record (too many\n"
    "or too few fields, a field that is not a number, a line that is not text)\n"
    "is reported on standard error with its first line and written with empty\n"
    "p and bits; an empty row stays an empty row; blank lines are skipped.\n"
    "Spreadsheets write at most 15 significant digits into CSV, so a value typed\n"
    "with 17 digits reaches this program rounded (export with more digits, or\n"
    "as bits: text, to keep every bit).\n"
    "\n"
    "options:\n"
    "  --module PATH   the module to load; by default the one beside this program,\n"
    "                  or ../lib/libquorvanta.so.1 of an installed tree\n"
    "  --with-input    print each call before its result, in the form check reads\n"
    "  --help          this text\n"
    "\n"
    "exit status: 0 when every call was evaluated (and, for check, matched), 1 when\n"
    "check found a difference, 2 on any bad input or when the module cannot be\n"
    "loaded or the output cannot be written; bad lines are reported on standard\n"
    "error with their line number, and the remaining lines are still evaluated.\n"
    "When the reader of standard output goes away (quorvanta ... | head), the\n"
    "program ends at once, as by SIGPIPE (status 141 in a shell).\n";

// Reports the message and hands back status 2, so that a caller can report and leave in one return
// statement. main also uses it when the module cannot be loaded, which gives that failure the same
// status as a bad command line.
int usage_error(Output& out, const std::string& message)
{
    report(out, "", message);
    return 2;
}

// Takes the words after csv: options first, then FUNCTION, then an optional FILE. All of them are
// checked before any input is opened, so a bad command line is refused without reading a byte.
int run_csv(Output& out, const Module& module, const std::vector<std::string>& args)
{
    CsvOptions options;
    std::size_t i = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test. The loop stops
    // at the first word without two dashes, which must be FUNCTION; a lone - does not match and
    // can still serve as FILE. Options count only before FUNCTION: a later word that looks like
    // one is taken as the FILE.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& option = args[i];
        if (option == "--separator=," || option == "--separator=;") {
            // The two spellings accepted here end in the separator itself, so the last character
            // is the value.
            options.separator = option.back();
        } else if (option == "--separator=tab" || option == "--separator=\t") {
            // Tab can be given by name as well as by the character, which is awkward to type in a
            // shell.
            options.separator = '\t';
        } else if (option == "--decimal=." || option == "--decimal=,") {
            options.decimal_mark = option.back();
        } else {
            return usage_error(out, "unknown csv option " + quoted(option) +
                                        " (--separator=, or ; or tab, --decimal=. or ,)");
        }
    }
    // i is now the index of FUNCTION. With --decimal=, bivnor a.csv there are three words and i is
    // 1, so i + 2 equals the size and a file is given. When only options were given, i equals the
    // size, neither test holds, and the error return keeps args[i] below within bounds.
    if (i + 1 != args.size() && i + 2 != args.size()) {
        return usage_error(out, "csv takes a FUNCTION and at most one FILE (or -)");
    }
    const std::string& function = args[i];
    // An arity of 0 stands for an unknown name. Testing it before opening the input means a
    // misspelt function is reported at once instead of waiting on standard input.
    if (arity_of(function) == 0) {
        return usage_error(out, unknown_function(function));
    }
    // Without a FILE word the input is -, standard input. A negative descriptor means the input
    // could not be opened, and the command ends with status 2 and evaluates nothing.
    const int fd = open_input(out, i + 2 == args.size() ? args[i + 1] : "-");
    return fd < 0 ? 2 : evaluate_csv(out, module, function, fd, options);
}

// Takes the words after check. Unlike csv it has a single option and requires its FILE, even when
// that is - for standard input.
int run_check(Output& out, const Module& module, const std::vector<std::string>& args)
{
    bool exact_nan = false;
    std::size_t i = 0;
    // The option is recognised only as the first word. Placed after FILE it makes one word too
    // many and is refused below.
    if (!args.empty() && args[0] == "--exact-nan") {
        exact_nan = true;
        i = 1;
    }
    // Exactly one word must remain at index i. For check --exact-nan alone, i is 1 and the size is
    // 1, so 2 differs from 1 and the missing FILE is reported before args[i] is read.
    if (i + 1 != args.size()) {
        return usage_error(out, "check takes one FILE (or -), after --exact-nan if given");
    }
    const int fd = open_input(out, args[i]);
    return fd < 0 ? 2 : check_file(out, module, fd, args[i], exact_nan);
}

}  // namespace

// Reads the global options, loads the module, then passes the remaining words to one of four ways
// of evaluating calls. The status of that call becomes the exit status; errors found earlier
// return 2 directly.
int main(int argc, char** argv)
{
    Output out;
    std::string module_path;
    bool with_input = false;
    int first = 1;
    // Global options are read only up to the first word that is not one. That word is the command,
    // and whatever follows belongs to it, so --with-input after a function name is one of that
    // call's words and not an option.
    while (first < argc) {
        const std::string arg = argv[first];
        // Help is answered before the module is loaded, so it works where no module can be found.
        if (arg == "--help" || arg == "-h") {
            out.put(usage_text);
            out.flush();
            return 0;
        }
        // The next word is taken as the path whatever it looks like, even when it starts with
        // dashes. Only its absence is an error.
        if (arg == "--module") {
            if (first + 1 >= argc) {
                return usage_error(out, "--module needs a path");
            }
            module_path = argv[first + 1];
            first += 2;
        } else if (arg == "--with-input") {
            with_input = true;
            first += 1;
        } else if (arg.rfind("--module=", 0) == 0) {
            // 9 is the length of --module= and so the start of the path. An empty path falls
            // through to the default below, as if the option had not been given.
            module_path = arg.substr(9);
            first += 1;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            // Only two dashes make an unknown option. A single dash is left for the command, since
            // - alone names standard input.
            return usage_error(out, "unknown option " + quoted(arg) + " (see --help)");
        } else {
            break;
        }
    }
    if (module_path.empty()) {
        module_path = default_module_path();
    }
    // A reader that goes away ends the program through the failed write
    // (see Output), never in the middle of a block.
    std::signal(SIGPIPE, SIG_IGN);

    Module module;
    std::string problem;
    // This fails only when the module itself or one of its three exports is missing. A missing
    // accurate library still lets the program run, and is reported when one of that library's
    // functions is called.
    if (!load_module(module_path, module, problem)) {
        return usage_error(out, problem);
    }

    // No command at all means the same as -, one call per line on standard input.
    const std::string command = first < argc ? argv[first] : "-";
    // The words after the command. The extra 1 is added only when there is a command: for
    // quorvanta --with-input, argc and first are both 2, the range is argv + 2 to argv + 2 and the
    // vector is empty. Adding 1 there would start the range beyond its end.
    const std::vector<std::string> rest(argv + first + (first < argc ? 1 : 0), argv + argc);
    int status = 0;
    // The words check and csv are compared before function names are considered, so an export with
    // either name could not be called from the command line.
    if (command == "check") {
        status = run_check(out, module, rest);
    } else if (command == "csv") {
        status = run_csv(out, module, rest);
    } else if (command != "-") {
        // Any other word is the function of a single call. Unlike rest, words includes that name,
        // and its views point into argv, which lasts as long as the program.
        const std::vector<std::string_view> words(argv + first, argv + argc);
        status = evaluate_words(out, module, words, 0, with_input);
    } else {
        status = evaluate_lines(out, module, STDIN_FILENO, with_input);
    }
    out.flush();
    // The addresses in module point into the loaded libraries, so these are closed only after the
    // last evaluation.
    unload_module(module);
    return status;
}
