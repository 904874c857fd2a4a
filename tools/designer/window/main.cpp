// plexa-designer: shows a form's components and links and lets the user draw them. See Help.

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <plexa/Version.h>
#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/EndSignals.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/Program.h>
#include <plexa/platform/forms/Resources.h>
#include <plexa/platform/widgetsets/WidgetSets.h>
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>
#include <plexa/testcomponents/STestComponent.h>

#include "Document.h"
#include "MainWindow.h"
#include "Plugins.h"

namespace {

constexpr const char* Usage = "Usage: plexa-designer [OPTION]... [FILE]";

constexpr const char* Help =
    R"(Shows the components of a form description and the links between their pins, and
lets you draw them: drag from a pin to another to link them (only the pins that can
be linked light up), select a link and press Delete to drop it, drag a box to move
its component. FILE is a form description, text or binary; it is saved in the
format it was read in (Save As chooses).

      --plugin=LIB   load the shared library LIB first: its component classes join
                     the palette (it exports PlexaRegisterClasses, see the guide);
                     may be given more than once
      --run=FILE     show FILE live, not in design state, in a window of its own,
                     as the Run command does
      --check        open FILE as the designer does, without a window: list the
                     names in it that wait for their other end and the stored names
                     that saving it would drop, and exit (status 1 when there are)
  -h, --help         show this help and exit
  -V, --version      show the version and exit

A stored name that waits for its other end is drawn as a dangling edge; drop its
end on a pin to link that pin instead. Saving writes a temporary file and renames
it over FILE; it asks before overwriting a file changed on disk, and before
dropping any stored name that no edit removed.

Exit status: 0 on success; 1 when FILE or a plugin cannot be read; 2 on wrong
usage.
)";

// What the command line asked for. After ParseOptions has answered -1, Run and File are not both
// set, and Check implies a File.
struct TOptions {
  std::vector<std::string> Plugins;
  std::string Run;
  std::string File;
  bool Check = false;
};

// Answers -1 to go on, else the exit code.
int ParseOptions(int argc, char** argv, TOptions& O) {
  // Accepts both spellings of an option with a value. For "--run=a.dfm" N is 5, character 5 is
  // "=", and the value starts at 6. For "--run a.dfm" it takes the next argument and advances the
  // caller's I, so the loop does not read that word again. Null means no value was found.
  auto Value = [&](int& I, const char* Name) -> const char* {
    const size_t N = std::strlen(Name);
    if (std::strncmp(argv[I], Name, N) == 0 && argv[I][N] == '=') return argv[I] + N + 1;
    if (std::strcmp(argv[I], Name) == 0 && I + 1 < argc) return argv[++I];
    return nullptr;
  };
  // Turned off by "--"; from then on a word that starts with a dash is a file name.
  bool Options = true;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    if (Options && A == "--") {
      Options = false;
    } else if (Options && (A == "-h" || A == "--help")) {
      std::printf("%s\n%s", Usage, Help);
      return 0;
    } else if (Options && (A == "-V" || A == "--version")) {
      std::printf("plexa-designer (Plexa) %s\n", PLX_VERSION_STRING);
      return 0;
    } else if (Options && A.rfind("--plugin", 0) == 0) {
      const char* V = Value(I, "--plugin");
      if (!V) {
        std::fprintf(stderr, "plexa-designer: --plugin needs a library\n%s\n", Usage);
        return 2;
      }
      O.Plugins.emplace_back(V);
    } else if (Options && A == "--check") {
      O.Check = true;
    } else if (Options && A.rfind("--run", 0) == 0) {
      const char* V = Value(I, "--run");
      if (!V) {
        std::fprintf(stderr, "plexa-designer: --run needs a form description\n%s\n", Usage);
        return 2;
      }
      O.Run = V;
    } else if (Options && A.size() > 1 && A[0] == '-') {
      std::fprintf(stderr,
                   "plexa-designer: unknown option %s\n%s\nTry 'plexa-designer --help' for more "
                   "information.\n",
                   A.c_str(), Usage);
      return 2;
    } else if (O.File.empty()) {
      // A lone "-" ends up here too, because an unknown option needs at least one character after
      // the dash.
      O.File = A;
    } else {
      std::fprintf(stderr, "plexa-designer: one FILE at most\n%s\n", Usage);
      return 2;
    }
  }
  // Checks between options wait until the loop is done, so their order on the command line does
  // not matter.
  if (O.Check && O.File.empty()) {
    std::fprintf(stderr, "plexa-designer: --check needs a FILE\n%s\n", Usage);
    return 2;
  }
  // Together with the check above this also rules out --check with --run: without a FILE the first
  // one fails, with a FILE this one.
  if (!O.Run.empty() && !O.File.empty()) {
    std::fprintf(stderr, "plexa-designer: --run shows one form; FILE is not opened with it\n");
    return 2;
  }
  return -1;
}

// Must run inside the unit scope or program that will use the classes, before a form is read.
// RunLive therefore calls it twice, once for each of its two stages.
void RegisterOwnClasses() {
  plexa::RegisterTestComponents();
  plexa::RegisterStreamName(plexa::IIntegerStream::IID, "IIntegerStream");
  plexa::RegisterStreamName(plexa::IFloatStream::IID, "IFloatStream");
}

// The form shown by --run: read from its description as a program's form is.
class TRunForm : public cp::TForm {
  CP_CLASS(TRunForm, cp::TForm)
 public:
  using cp::TForm::TForm;
};

// The description is built at the first call and shared from then on. RunLive registers the form's
// data under this class name in capitals.
const cp::TClassInfo& TRunForm::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TRunForm>("TRunForm").Build();
  return Info;
}

// Loads in command-line order and stops at the first failure, which it reports itself; callers
// only have to turn false into exit code 1.
bool LoadPlugins(const TOptions& O) {
  for (const std::string& P : O.Plugins) {
    std::string Why;
    if (!designer::LoadPlugin(P, Why)) {
      std::fprintf(stderr, "plexa-designer: %s: %s\n", P.c_str(), Why.c_str());
      return false;
    }
  }
  return true;
}

// The units both modes run with. RunLive and Design pick them by index, so a unit added here has
// to be added at those places as well.
const cp::TUnit* const FrameworkUnits[] = {&plexa::PlexaPinsUnit,
                                           &plexa::PlexaBasicStreamTypesUnit,
                                           &plexa::STestComponentUnit};

// Works in two stages: the description is read as a document and turned into bytes, then a
// TRunForm is created from those bytes in a fresh program run. Only Bytes passes from one stage to
// the other.
int RunLive(const TOptions& O) {
  // The form lives as long as the designer that started it.
  const pid_t Parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Covers the gap before prctl took effect: if the parent ended in between, no signal will come,
  // but the process has been given another parent and the number differs.
  if (getppid() != Parent) return 0;
  // The form without its events (their handlers are a program's code), read for design first:
  // its root class is not this program's.
  std::vector<uint8_t> Bytes;
  {
    // Ends with this block, before RunProgram is handed the same units for its own run.
    cp::TUnitScope Units{&cp::FormsUnit, FrameworkUnits[0], FrameworkUnits[1], FrameworkUnits[2]};
    RegisterOwnClasses();
    if (!LoadPlugins(O)) return 1;
    try {
      // The document is a temporary that is gone at the end of this statement, while the units it
      // was read with are still in place.
      Bytes = designer::TDesignDocument::OpenFile(O.Run)->RunBytes();
    } catch (const std::exception& E) {
      std::fprintf(stderr, "plexa-designer: %s\n", E.what());
      return 1;
    }
  }
  // Then as a program shows its form: embedded, read by the form itself, on the widget set.
  TRunForm* Form = nullptr;
  // The callback cannot return a result, so a plugin failure is carried out through this flag and
  // overrides RunProgram's code at the end.
  bool Loaded = true;
  const int Code = cp::RunProgram(
      {FrameworkUnits[0], FrameworkUnits[1], FrameworkUnits[2]}, [&] {
        RegisterOwnClasses();
        if (!(Loaded = LoadPlugins(O))) return;
        // The span does not own the data; Bytes is a local of RunLive and so outlives the whole
        // run. The resource has to be registered before CreateForm needs it.
        cp::RegisterResource("TRUNFORM", std::span(Bytes));
        cp::Application->Initialize();
        cp::Application->CreateForm(Form);
        cp::Application->Run();
      });
  return Loaded ? Code : 1;
}

// Runs the check or the window inside a framework program. The callback leaves its result in Code;
// a nonzero answer from RunProgramWith itself takes precedence over it at the end.
int Design(char** argv, const TOptions& O) {
  int Code = 0;
  const int Failed = cp::RunProgramWith(
      {}, {FrameworkUnits[0], FrameworkUnits[1], FrameworkUnits[2]}, [&] {
        RegisterOwnClasses();
        if (!LoadPlugins(O)) {
          Code = 1;
          return;
        }
        // The file first: what cannot be read is said without a window.
        std::unique_ptr<designer::TDesignDocument> Doc;
        // Without a FILE Doc stays null and the window opens with no form.
        if (!O.File.empty()) try {
            Doc = designer::TDesignDocument::OpenFile(O.File);
          } catch (const std::exception& E) {
            std::fprintf(stderr, "plexa-designer: %s\n", E.what());
            Code = 1;
            return;
          }
        // Doc is set here, as ParseOptions refuses --check without a FILE. The branch stands
        // before the display test, so a check also works where no window could be shown.
        if (O.Check) {
          // What a save would not keep, and what waits: the file's own problems.
          for (const designer::TPendingName& N : Doc->PendingNames())
            std::printf("%s\n", N.Description.c_str());
          const std::vector<designer::TDroppedName> Dropped = Doc->NamesASaveWouldDrop();
          for (const designer::TDroppedName& D : Dropped)
            std::printf("%s: saving drops the stored name %s\n", D.HolderPin.c_str(),
                        D.Name.c_str());
          // Either list is enough for status 1: no pending names but one dropped name gives 1, and
          // only two empty lists give 0.
          Code = Doc->PendingNames().empty() && Dropped.empty() ? 0 : 1;
          return;
        }
        // Tested beforehand because QApplication aborts the process when it cannot connect to a
        // display, which would leave no chance for this message and exit code.
        if (!cp::TQtWidgetSet::DisplayReachable()) {
          std::fprintf(stderr,
                       "plexa-designer: no display to show the window on (set DISPLAY, or "
                       "QT_QPA_PLATFORM=offscreen)\n");
          Code = 1;
          return;
        }
        // Qt reads options of its own from the command line (-plugin among them): it gets none.
        int QtArgc = 1;
        // QApplication keeps referring to the count and the array, so both must live as long as
        // App does.
        char* QtArgv[] = {argv[0], nullptr};
        QApplication App(QtArgc, QtArgv);
        // Ctrl-C and a request to terminate end the designer as closing it does, less the
        // question about unsaved edits: the window goes, and the form it ran with it.
        int Pipe[2];
        std::unique_ptr<cp::TSignalCatcher> Catcher;
        std::unique_ptr<QSocketNotifier> Notifier;
        // The pipe carries a signal into the event loop, where Qt may be called, which a signal
        // handler must not do. Close-on-exec keeps both ends out of the form that Run starts. If
        // no pipe can be made, the designer goes on without the catcher.
        if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
          Catcher = std::make_unique<cp::TSignalCatcher>(Pipe[1], std::initializer_list<int>{
                                                                      SIGINT, SIGTERM, SIGHUP});
          Notifier = std::make_unique<QSocketNotifier>(Pipe[0], QSocketNotifier::Read);
          QObject::connect(Notifier.get(), &QSocketNotifier::activated, &App, [&] {
            char B[16];
            // Empties the pipe so the notifier does not fire again for the same bytes. The loop
            // ends because the pipe is non-blocking: once it is empty, read fails instead of
            // waiting.
            while (read(Pipe[0], B, sizeof B) > 0) {
            }
            QApplication::exit(0);
          });
        }
        QApplication::setApplicationName("plexa-designer");
        QApplication::setApplicationVersion(PLX_VERSION_STRING);
        QStringList Plugins;
        for (const std::string& P : O.Plugins) Plugins << QString::fromStdString(P);
        // Declared after App, so it is destroyed before it, as Qt requires of widgets. The
        // document is adopted before the window is shown, so the form is there from the start.
        designer::TMainWindow Window(Plugins);
        if (Doc) Window.Adopt(std::move(Doc));
        Window.show();
        Code = App.exec();
        // The order matters: the notifier goes before the descriptor it watches is closed, and the
        // catcher before the end it was given. Without a catcher the pipe was never opened and
        // there is nothing to close.
        Notifier.reset();
        if (Catcher) {
          Catcher.reset();
          close(Pipe[0]);
          close(Pipe[1]);
        }
      });
  return Failed ? Failed : Code;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions O;
  // Zero after help or version and 2 for wrong usage end the program here; only -1 goes on to one
  // of the two modes.
  if (const int Code = ParseOptions(argc, argv, O); Code >= 0) return Code;
  return O.Run.empty() ? Design(argv, O) : RunLive(O);
}
