// The designer's window: the canvas in the middle, the palette of registered classes and the
// inspector of the selected component beside it, the names still pending below, and the File
// and Edit menus (open, save, save as, run, undo, redo, delete).
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include "Document.h"

class QLabel;
class QListWidget;
class QProcess;
class QTableWidget;
class QTableWidgetItem;
class QTemporaryDir;
class QTimer;

namespace designer {

class TCanvasView;

class TMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Plugins: the --plugin libraries, handed on to the process that Run starts.
  explicit TMainWindow(QStringList Plugins = {});
  ~TMainWindow() override;

  // Opens Path in place of the current form (whose unsaved edits are asked about first).
  // Answers false, leaving everything as it was, when the file cannot be read; Error then says
  // where and why ("FILE:LINE:COLUMN: reason").
  bool OpenFile(const QString& Path, QString* Error);
  // Shows Doc, opened already, in place of the current form.
  void Adopt(std::unique_ptr<TDesignDocument> Doc);
  TDesignDocument* Document() const { return FDoc.get(); }
  TCanvasView* Canvas() const { return FCanvas; }
  // The last message shown in the status bar.
  QString LastMessage() const { return FLastMessage; }
  // Saves the form; answers whether it was saved (asking what Save asks about).
  bool SaveDocument();
  bool SaveDocumentAs();
  void RunForm();
  void Undo();
  void Redo();

 protected:
  void closeEvent(QCloseEvent* E) override;

 private:
  // The scene again, then the rest of the window.
  void Refresh();
  // The title, the actions, the pending names and the inspector.
  void RefreshChrome();
  void FillInspector();
  void InspectorEdited(QTableWidgetItem* Item);
  void Say(const QString& Text);
  void AddClass(const QString& ClassName, int Left, int Top);
  // Answers false when the user cancels.
  bool MaySetAside();
  bool Save(const std::string& Path, TFormat Format);
  void WriteGeometry();

  std::unique_ptr<TDesignDocument> FDoc;
  QStringList FPlugins;
  TCanvasView* FCanvas;
  QListWidget* FPalette;
  QTableWidget* FInspector;
  QListWidget* FPending;
  QLabel* FStatus;
  QString FLastMessage;
  bool FFilling = false;
  QProcess* FRun = nullptr;
  std::unique_ptr<QTemporaryDir> FRunDir;
  QTimer* FGeometryTimer = nullptr;
  QString FGeometryFile;
  QString FLastGeometry;
  QAction* FUndo;
  QAction* FRedo;
  QAction* FSave;
  QAction* FSaveAs;
  QAction* FRunAction;
};

}  // namespace designer
