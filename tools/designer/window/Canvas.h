// The canvas: one box per component with its pins (sinks on the left, sources on the right, the
// entries of a pin list under the list's name), the links as edges labelled by stream type, and
// the pending names as dangling edges in a warning colour that name what they wait for.
//
// Dragging from a pin highlights the pins that the framework says it can be linked with; a drop
// on one links the two, a drop elsewhere says why not. An edge or a dangling name is selected
// with a click and goes with Delete; the end of a dangling edge dropped on a pin links that pin
// in the name's place. Boxes stand at their components' stored positions and are moved by
// dragging them; a component without a position is laid out with sources left of their sinks.
#pragma once

#include <QGraphicsView>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Document.h"

class QGraphicsScene;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;

namespace designer {

class TBoxItem;
class TPortItem;
class TEdgeItem;
class TDanglingItem;

class TCanvasView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit TCanvasView(QWidget* Parent = nullptr);
  ~TCanvasView() override;

  // The document shown (not owned); nullptr shows nothing.
  void SetDocument(TDesignDocument* Doc);
  // Makes the scene again from the document, keeping the selection by name.
  void Rebuild();

  // The selected component's name, or the empty text.
  std::string SelectedComponent() const;
  void SelectComponent(const std::string& Name);

  // Where things stand in global screen coordinates, for the window's geometry report.
  struct TPlace {
    std::string Kind;  // "box", "port", "edge", "pending"
    std::string Name;  // component, pin path, "SOURCE SINK", "HOLDER AWAITED"
    QRect Rect;
    // Ports: "target" while a drag may end there, "origin" where it started, "dimmed" for the
    // others during a drag, else "plain"; others: "selected" or "plain".
    std::string State;
  };
  std::vector<TPlace> Places() const;

  // The factor from form coordinates to the canvas's: positions of controls are a few dozen
  // pixels apart, boxes that show their pins wider, so the form's layout is spread out.
  static constexpr double FScale = 1.5;
  double Scale() const { return FScale; }

 signals:
  // A message for the user: why a link was refused, what an edit did.
  void Message(const QString& Text);
  void SelectionChanged(const QString& Component);
  // The document was edited through the canvas.
  void Edited();
  // A class from the palette was dropped at the form position Left, Top.
  void ClassDropped(const QString& ClassName, int Left, int Top);

 protected:
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dragMoveEvent(QDragMoveEvent* E) override;
  void dropEvent(QDropEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;

 private:
  void Layout(const std::vector<TComponentInfo>& Components);
  void Fit();
  TPortItem* PortAt(const QPoint& ViewPos) const;
  void StartLinkDrag(TPortItem* From, const QPointF& ScenePos);
  void StartRepairDrag(TDanglingItem* Pending, const QPointF& ScenePos);
  void EndDrag(const QPoint& ViewPos);
  void ClearHighlights();
  void Apply(const TEditResult& R, const std::function<TEditResult()>& Confirmed);
  void DeleteSelection();

  QGraphicsScene* FScene;
  TDesignDocument* FDoc = nullptr;
  QHash<QString, TBoxItem*> FBoxes;
  QHash<QString, TPortItem*> FPorts;
  std::vector<TEdgeItem*> FEdges;
  std::vector<TDanglingItem*> FPending;
  // A drag from a pin, or of a dangling name's end.
  TPortItem* FDragFrom = nullptr;
  TDanglingItem* FRepairing = nullptr;
  QGraphicsLineItem* FDragLine = nullptr;
  bool FFitPending = false;
  // Boxes the user moved, with the place the move stored: a box stands pinned only while its
  // stored place is that one, so undoing the move gives the others their room back.
  std::map<std::string, QPoint> FPinned;
};

}  // namespace designer
