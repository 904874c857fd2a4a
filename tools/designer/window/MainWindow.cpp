/*
 * Ties the canvas, palette, inspector and pending list to one document, which the window owns and
 * the canvas only borrows. Menu commands, inspector cells and dropped classes edit the document,
 * and the outcome is told through Say. Refresh then rebuilds the scene and RefreshChrome derives
 * title, actions and lists from the document anew. Opening swaps the document in Adopt, which
 * detaches the canvas first. Saving retries in a loop as the user settles each obstacle the
 * document reports, and Run starts this same executable on a temporary copy of the form.
 */
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <plexa/platform/core/Component.h>

#include "Canvas.h"

namespace designer {

namespace {

// The palette: registered classes, dragged onto the canvas by name.
class TPaletteList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  // The type named here and the one set in mimeData must stay the same text, and whatever takes
  // the drop has to look for it too.
  QStringList mimeTypes() const override { return {"application/x-plexa-class"}; }
  QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override {
    auto* M = new QMimeData;
    // Only the first item travels, as its bare class name in UTF-8. With no items the object goes
    // out without data.
    if (!Items.isEmpty()) M->setData("application/x-plexa-class", Items.first()->text().toUtf8());
    return M;
  }
};

// Document texts are taken as UTF-8; toStdString, used on the way back, writes UTF-8 as well.
QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

// Builds the whole window with no document yet. The Refresh at the end reaches into the inspector,
// the pending list and the actions, so all of them must exist before it runs.
TMainWindow::TMainWindow(QStringList Plugins)
    : FPlugins(std::move(Plugins)), FCanvas(new TCanvasView(this)) {
  setCentralWidget(FCanvas);
  // Roomy where the screen allows, and within it otherwise (a 1024x768 one, less its panels),
  // leaving room for the frame the window manager adds.
  QSize Size(1180, 760);
  // Each side is bounded on its own: with 1024x768 available the limit is 1008x728, and 1180x760
  // shrinks to that; with 1920x1080 it stays 1180x760.
  if (const QScreen* S = screen() ? screen() : QGuiApplication::primaryScreen())
    Size = Size.boundedTo(S->availableGeometry().size() - QSize(16, 40));
  resize(Size);

  auto* PaletteDock = new QDockWidget("Palette", this);
  PaletteDock->setObjectName("Palette");
  FPalette = new TPaletteList(PaletteDock);
  FPalette->setObjectName("Palette");
  FPalette->setDragEnabled(true);
  FPalette->setToolTip("Drag a class onto the canvas, or double-click it, to add a component");
  // The list is filled once, here, so classes must be registered and plugins loaded before the
  // window is made; one registered later would not show up.
  for (const std::string& C : TDesignDocument::ComponentClasses()) FPalette->addItem(Q(C));
  PaletteDock->setWidget(FPalette);
  addDockWidget(Qt::LeftDockWidgetArea, PaletteDock);

  auto* InspectorDock = new QDockWidget("Properties", this);
  InspectorDock->setObjectName("Properties");
  FInspector = new QTableWidget(0, 2, InspectorDock);
  FInspector->setObjectName("Properties");
  FInspector->setHorizontalHeaderLabels({"Property", "Value"});
  FInspector->horizontalHeader()->setStretchLastSection(true);
  FInspector->verticalHeader()->hide();
  FInspector->setMinimumWidth(240);
  InspectorDock->setWidget(FInspector);
  addDockWidget(Qt::RightDockWidgetArea, InspectorDock);

  auto* PendingDock = new QDockWidget("Pending names", this);
  PendingDock->setObjectName("Pending");
  FPending = new QListWidget(PendingDock);
  FPending->setObjectName("PendingNames");
  FPending->setMaximumHeight(110);
  PendingDock->setWidget(FPending);
  addDockWidget(Qt::BottomDockWidgetArea, PendingDock);

  resizeDocks({PaletteDock, InspectorDock}, {200, 280}, Qt::Horizontal);
  resizeDocks({PendingDock}, {90}, Qt::Vertical);

  FStatus = new QLabel(this);
  statusBar()->addWidget(FStatus, 1);

  QMenu* File = menuBar()->addMenu("&File");
  QAction* Open = File->addAction("&Open...", this, [this] {
    // Asked before the file dialog, so a cancel costs nothing. OpenFile does not ask by itself:
    // code that calls it directly replaces the form without this question.
    if (!MaySetAside()) return;
    const QString Path = QFileDialog::getOpenFileName(
        this, "Open a form", QString(), "Form descriptions (*.dfm *.bin);;All files (*)");
    if (Path.isEmpty()) return;
    QString Error;
    if (!OpenFile(Path, &Error)) QMessageBox::critical(this, "Cannot open the form", Error);
  });
  Open->setShortcut(QKeySequence::Open);
  FSave = File->addAction("&Save", this, [this] { SaveDocument(); });
  FSave->setShortcut(QKeySequence::Save);
  FSaveAs = File->addAction("Save &As...", this, [this] { SaveDocumentAs(); });
  FSaveAs->setShortcut(QKeySequence::SaveAs);
  File->addSeparator();
  FRunAction = File->addAction("&Run", this, [this] { RunForm(); });
  FRunAction->setShortcut(QKeySequence(Qt::Key_F5));
  FRunAction->setToolTip("Show the form live, not in design state, in a window of its own");
  File->addSeparator();
  QAction* Quit = File->addAction("&Quit", this, [this] { close(); });
  Quit->setShortcut(QKeySequence::Quit);

  QMenu* Edit = menuBar()->addMenu("&Edit");
  FUndo = Edit->addAction("&Undo", this, [this] { Undo(); });
  FUndo->setShortcut(QKeySequence::Undo);
  FRedo = Edit->addAction("&Redo", this, [this] { Redo(); });
  // Ctrl+Y is added because the platform's standard redo key may be another one.
  FRedo->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)});

  QToolBar* Tools = addToolBar("Tools");
  Tools->setObjectName("Tools");
  Tools->addAction(Open);
  Tools->addAction(FSave);
  Tools->addAction(FUndo);
  Tools->addAction(FRedo);
  Tools->addAction(FRunAction);

  connect(FCanvas, &TCanvasView::Message, this, &TMainWindow::Say);
  // Edits make the scene again once the event that made them is done.
  connect(FCanvas, &TCanvasView::Edited, this, &TMainWindow::Refresh, Qt::QueuedConnection);
  connect(FCanvas, &TCanvasView::SelectionChanged, this, [this] { FillInspector(); });
  connect(FCanvas, &TCanvasView::ClassDropped, this,
          [this](const QString& C, int L, int T) { AddClass(C, L, T); });
  connect(FPalette, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* I) {
    // The view's centre is taken to scene coordinates and divided by the scale to get a form
    // position: scene point (600, 300) at 1.5 becomes (400, 200). The casts cut off fractions.
    const QPointF C = FCanvas->mapToScene(FCanvas->viewport()->rect().center()) / FCanvas->Scale();
    AddClass(I->text(), static_cast<int>(C.x()), static_cast<int>(C.y()));
  });
  // This signal comes for changes made by code as well as by the user, which is why FillInspector
  // raises FFilling while it works.
  connect(FInspector, &QTableWidget::itemChanged, this, &TMainWindow::InspectorEdited);

  // Tests and scripts that drive the window find its parts through this report.
  FGeometryFile = qEnvironmentVariable("PLX_DESIGNER_GEOMETRY");
  // Without the variable there is no timer and no report. With it the state is polled every 100
  // ms, and WriteGeometry skips the file when nothing changed.
  if (!FGeometryFile.isEmpty()) {
    FGeometryTimer = new QTimer(this);
    connect(FGeometryTimer, &QTimer::timeout, this, &TMainWindow::WriteGeometry);
    FGeometryTimer->start(100);
  }
  Refresh();
}

// A running form gets three seconds to end on request before it is killed. The canvas must let go
// of the document here because it is a child widget: the base class deletes it only after this
// class's members, FDoc among them, are gone.
TMainWindow::~TMainWindow() {
  if (FRun && FRun->state() != QProcess::NotRunning) {
    FRun->terminate();
    if (!FRun->waitForFinished(3000)) FRun->kill();
  }
  // The canvas shows nothing of a document that goes.
  FCanvas->SetDocument(nullptr);
}

bool TMainWindow::OpenFile(const QString& Path, QString* Error) {
  // The open form's root steps aside while the new one is read, which may bear its name.
  cp::TComponent* OldRoot = FDoc ? FDoc->Root() : nullptr;
  const std::string OldName = OldRoot ? OldRoot->Name() : std::string();
  if (OldRoot) OldRoot->SetName("");
  std::unique_ptr<TDesignDocument> Doc;
  try {
    Doc = TDesignDocument::OpenFile(Path.toStdString());
  } catch (const std::exception& E) {
    if (OldRoot) OldRoot->SetName(OldName);  // nothing lost: the form stays as it was
    if (Error) *Error = QString::fromStdString(E.what());
    return false;
  }
  // The old root does not get its name back on this path, since Adopt destroys the document it
  // belongs to.
  Adopt(std::move(Doc));
  Say("Opened " + Path);
  return true;
}

// Takes ownership of Doc. The order matters: assigning FDoc destroys the old document, so the
// canvas has to drop its pointer before that and gets the new one after. A null Doc leaves the
// window showing no form.
void TMainWindow::Adopt(std::unique_ptr<TDesignDocument> Doc) {
  FCanvas->SetDocument(nullptr);
  FDoc = std::move(Doc);
  FCanvas->SetDocument(FDoc.get());  // makes the scene
  RefreshChrome();
  if (FDoc) Say("Opened " + Q(FDoc->FileName()));
}

// The scene comes first because FillInspector, at the end of RefreshChrome, asks the canvas for
// the selected component.
void TMainWindow::Refresh() {
  FCanvas->Rebuild();
  RefreshChrome();
}

void TMainWindow::RefreshChrome() {
  const bool Have = FDoc != nullptr;
  FSave->setEnabled(Have);
  FSaveAs->setEnabled(Have);
  FRunAction->setEnabled(Have);
  FUndo->setEnabled(Have && FDoc->CanUndo());
  FRedo->setEnabled(Have && FDoc->CanRedo());
  // With an undo label of "Move" the menu reads "&Undo Move" and the tooltip "Undo Move", while
  // the icon text keeps the toolbar button at plain "Undo". The tooltip is taken from the text, so
  // it must be set after it.
  FUndo->setText(Have && FDoc->CanUndo() ? "&Undo " + Q(FDoc->UndoLabel()) : "&Undo");
  FRedo->setText(Have && FDoc->CanRedo() ? "&Redo " + Q(FDoc->RedoLabel()) : "&Redo");
  FUndo->setIconText("Undo");
  FRedo->setIconText("Redo");
  FUndo->setToolTip(FUndo->text().remove('&'));
  FRedo->setToolTip(FRedo->text().remove('&'));
  const QString Name = Have ? QFileInfo(Q(FDoc->FileName())).fileName() : "no form";
  // Qt replaces the [*] mark with an asterisk while the window is flagged as modified and with
  // nothing otherwise.
  setWindowTitle(Name + "[*] \u2014 plexa-designer");
  setWindowModified(Have && FDoc->Modified());
  FPending->clear();
  if (Have)
    for (const TPendingName& N : FDoc->PendingNames()) {
      auto* I = new QListWidgetItem(Q(N.Description), FPending);
      I->setForeground(QColor(180, 95, 0));
    }
  FillInspector();
}

// Fills the table afresh for the canvas's selection, or leaves it empty when there is none.
// FFilling has to cover every change made here, or InspectorEdited would take the filling for user
// input and write the values back to the document.
void TMainWindow::FillInspector() {
  FFilling = true;
  FInspector->setRowCount(0);
  const std::string C = FDoc ? FCanvas->SelectedComponent() : std::string();
  if (!C.empty()) {
    std::vector<TPropertyInfo> Props = FDoc->Properties(C);
    FInspector->setRowCount(static_cast<int>(Props.size()));
    for (int I = 0; I < static_cast<int>(Props.size()); ++I) {
      const TPropertyInfo& P = Props[static_cast<size_t>(I)];
      auto* Key = new QTableWidgetItem(Q(P.Path));
      // Enabled without the editable flag: the name column can be read but not typed into.
      // Read-only values are treated the same way below.
      Key->setFlags(Qt::ItemIsEnabled);
      Key->setToolTip(Q(P.Kind));
      auto* Value = new QTableWidgetItem(Q(P.Value));
      // The property path rides along in the value's item, so InspectorEdited needs nothing but
      // the changed item to know what to set.
      Value->setData(Qt::UserRole, Q(P.Path));
      if (P.ReadOnly) Value->setFlags(Qt::ItemIsEnabled);
      QString Tip = Q(P.Kind);
      if (!P.Choices.empty()) {
        QStringList Choices;
        for (const std::string& Ch : P.Choices) Choices << Q(Ch);
        Tip += ": " + Choices.join(", ");
      }
      Value->setToolTip(Tip);
      FInspector->setItem(I, 0, Key);
      FInspector->setItem(I, 1, Value);
    }
  }
  FFilling = false;
}

// Turns a finished cell edit into a document edit. "Name" goes through Rename, because other
// stored names may refer to it; every other path goes through SetProperty.
void TMainWindow::InspectorEdited(QTableWidgetItem* Item) {
  if (FFilling || !FDoc || Item->column() != 1) return;
  const std::string C = FCanvas->SelectedComponent();
  const std::string Path = Item->data(Qt::UserRole).toString().toStdString();
  const std::string Value = Item->text().toStdString();
  TEditResult R;
  // The component to select afterwards. It becomes the new name only once a rename succeeded,
  // because the canvas finds boxes by name; after a refusal the old one still holds.
  std::string Select = C;
  if (Path == "Name") {
    // Stored names that wait for the old name may follow it.
    bool Retarget = false;
    // Looked up before the rename, while C is still the component's name. The user is asked only
    // when something waits for it; otherwise Retarget stays false.
    const std::vector<TPendingName> Waiting = FDoc->PendingNamesNaming(C);
    if (!Waiting.empty()) {
      QString List;
      for (const TPendingName& N : Waiting) List += "\n  " + Q(N.Description);
      Retarget = QMessageBox::question(this, "Rename the stored names too?",
                                       QString("These stored names wait for %1:%2\n\nMake them "
                                               "wait for %3 instead?")
                                           .arg(Q(C), List, Q(Value))) == QMessageBox::Yes;
    }
    R = FDoc->Rename(C, Value, Retarget);
    if (R) Select = Value;
  } else {
    R = FDoc->SetProperty(C, Path, Value);
  }
  if (!R) Say("Not set: " + Q(R.Message));
  // Queued: the table is in the middle of its own edit.
  QTimer::singleShot(0, this, [this, Select] {
    // Runs after a refusal too, so the cell shows the document's value again instead of the
    // rejected text. Select is captured by value, as this function has returned by then. The
    // inspector is filled again because Refresh filled it before the new selection was made.
    Refresh();
    FCanvas->SelectComponent(Select);
    FillInspector();
  });
}

void TMainWindow::Say(const QString& Text) {
  FLastMessage = Text;
  FStatus->setText(Text);
}

// Left and Top are form coordinates, not scene ones. The document reports the new component's name
// through the last argument, and the box can be selected only after Refresh has put it in the
// scene.
void TMainWindow::AddClass(const QString& ClassName, int Left, int Top) {
  if (!FDoc) return;
  std::string Name;
  const TEditResult R = FDoc->AddComponent(ClassName.toStdString(), Left, Top, &Name);
  if (!R) {
    Say("Not added: " + Q(R.Message));
    return;
  }
  Say("Added " + Q(Name));
  Refresh();
  FCanvas->SelectComponent(Name);
}

void TMainWindow::Undo() {
  if (FDoc && FDoc->CanUndo()) {
    // The label is read before the step is undone; afterwards it would belong to the edit before
    // it. Redo keeps the same order.
    Say("Undone: " + Q(FDoc->UndoLabel()));
    FDoc->Undo();
    Refresh();
  }
}

void TMainWindow::Redo() {
  if (FDoc && FDoc->CanRedo()) {
    Say("Redone: " + Q(FDoc->RedoLabel()));
    FDoc->Redo();
    Refresh();
  }
}

// Tries, asks about one obstacle, sets the matching option and tries again. A file that changed on
// disk and would also lose names takes three calls: the first leads to the overwrite question, the
// second to the question about names, the third can finish. Each question comes up once at most,
// since its option is then set, and a "no" ends the save with nothing more tried.
bool TMainWindow::Save(const std::string& Path, TFormat Format) {
  TSaveOptions Options;
  for (;;) {
    const TSaveResult R = FDoc->Save(Path, Format, Options);
    if (R.Outcome == TOutcome::Done) {
      Say("Saved " + Q(FDoc->FileName()));
      Refresh();
      return true;
    }
    if (R.Outcome == TOutcome::Refused) {
      QMessageBox::warning(this, "Not saved", Q(R.Message));
      Say("Not saved: " + Q(R.Message));
      return false;
    }
    if (R.ChangedOnDisk && !Options.OverwriteChangedFile) {
      if (QMessageBox::question(this, "The file changed",
                                Q(FDoc->FileName()) +
                                    " changed on disk since it was read.\n\nOverwrite it with "
                                    "the form?") != QMessageBox::Yes)
        return false;
      Options.OverwriteChangedFile = true;
      continue;
    }
    if (!R.Dropped.empty() && !Options.DropNames) {
      QString List;
      for (const TDroppedName& D : R.Dropped) List += "\n  " + Q(D.HolderPin) + ": " + Q(D.Name);
      if (QMessageBox::question(this, "Stored names would be dropped",
                                "Saving drops these stored names, which no edit removed:" + List +
                                    "\n\nSave anyway?") != QMessageBox::Yes)
        return false;
      Options.DropNames = true;
      continue;
    }
    // Reached when the save is still not done and no open question is left to explain it; giving
    // up here keeps the loop from running forever.
    return false;
  }
}

bool TMainWindow::SaveDocument() {
  if (!FDoc) return false;
  return Save("", FDoc->Format());
}

bool TMainWindow::SaveDocumentAs() {
  if (!FDoc) return false;
  const QString Text = "Text form description (*.dfm)";
  const QString Binary = "Binary form description (*.dfm *.bin)";
  // Goes into the dialog as the preselected filter and comes back as the chosen one. That choice,
  // not the file's suffix, decides the format: "a.dfm" is written as binary when the binary filter
  // is selected.
  QString Filter = FDoc->Format() == TFormat::Text ? Text : Binary;
  const QString Path = QFileDialog::getSaveFileName(this, "Save the form as", Q(FDoc->FileName()),
                                                    Text + ";;" + Binary, &Filter);
  if (Path.isEmpty()) return false;
  return Save(Path.toStdString(), Filter == Binary ? TFormat::Binary : TFormat::Text);
}

// Keeps to one live form at a time: a form still running is asked to end before the next one
// starts.
void TMainWindow::RunForm() {
  if (!FDoc) return;
  if (FRun && FRun->state() != QProcess::NotRunning) {
    FRun->terminate();
    FRun->waitForFinished(3000);
  }
  // Replacing the directory object deletes the previous run's directory and its file, so this
  // comes after the old process was told to stop.
  FRunDir = std::make_unique<QTemporaryDir>();
  const QString Path = FRunDir->filePath("run.dfm");
  QFile F(Path);
  // Taken from the document in memory, so edits not yet saved are part of the run.
  const std::vector<uint8_t> Bytes = FDoc->RunBytes();
  if (!F.open(QIODevice::WriteOnly) ||
      F.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<qint64>(Bytes.size())) !=
          static_cast<qint64>(Bytes.size())) {
    Say("Cannot run the form: " + F.errorString());
    return;
  }
  // Closing flushes what is still buffered, so that the new process reads the complete file.
  F.close();
  // The process object is made once and reused, which keeps the finished handler connected a
  // single time.
  if (!FRun) {
    FRun = new QProcess(this);
    FRun->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(FRun, &QProcess::finished, this, [this] { Say("The running form was closed"); });
  }
  QStringList Args;
  // The new process needs the same plugins to know the form's classes. One plugin gives "--plugin
  // LIB --run PATH", a spelling ParseOptions accepts beside the one with "=".
  for (const QString& P : FPlugins) Args << "--plugin" << P;
  Args << "--run" << Path;
  FRun->start(QCoreApplication::applicationFilePath(), Args);
  Say("Running the form live in a window of its own (events of the program's code do not run)");
}

// Answers true when the form may go: it has no edits, they are discarded, or they were saved. A
// save that fails or is called off answers false, so the form stays.
bool TMainWindow::MaySetAside() {
  if (!FDoc || !FDoc->Modified()) return true;
  const auto Answer = QMessageBox::question(
      this, "Unsaved edits",
      QFileInfo(Q(FDoc->FileName())).fileName() + " has edits that are not saved. Save them?",
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (Answer == QMessageBox::Cancel) return false;
  if (Answer == QMessageBox::Save) return SaveDocument();
  return true;
}

void TMainWindow::closeEvent(QCloseEvent* E) {
  if (MaySetAside())
    E->accept();
  else
    E->ignore();
}

// Writes one line per thing, a box for instance as "box NAME selected 300 200 120 80": kind, name,
// state, then left, top, width and height on the screen.
void TMainWindow::WriteGeometry() {
  QString Out;
  auto Rect = [](const QRect& R) {
    return QString("%1 %2 %3 %4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
  };
  Out += "window " + Rect(frameGeometry()) + "\n";
  Out += "title " + windowTitle().replace("[*]", isWindowModified() ? "*" : "") + "\n";
  // Line breaks in the message are collapsed to spaces, since the report gives each entry one
  // line.
  Out += "message " + FLastMessage.simplified() + "\n";
  for (const TCanvasView::TPlace& P : FCanvas->Places())
    Out += Q(P.Kind) + " " + Q(P.Name) + " " + Q(P.State) + " " + Rect(P.Rect) + "\n";
  if (Out == FLastGeometry) return;
  // QSaveFile puts the new content in place only on commit, so a reader polling the file does not
  // meet a half-written report.
  QSaveFile F(FGeometryFile);
  if (!F.open(QIODevice::WriteOnly)) return;
  F.write(Out.toUtf8());
  // Remembered only after a successful commit; a failed write is therefore tried again at the next
  // tick.
  if (F.commit()) FLastGeometry = Out;
}

}  // namespace designer
