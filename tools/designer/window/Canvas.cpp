/*
 * Shows a design document as a scene of boxes with ports, edges between ports and dashed stubs for
 * names still waited for, and turns mouse, key and drop input into edits of that document. Rebuild
 * deletes all scene items and makes them again from FDoc, so the items are a view of the document
 * and pointers to them last until the next rebuild. Boxes are laid out before edges are made,
 * because an edge takes its curve from the ports' scene positions. Gestures end in a call on FDoc,
 * whose result decides between emitting Edited and emitting a Message. FDragLine being set marks a
 * link or repair drag in progress, and move, release and Escape all test it.
 */
#include "Canvas.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QStringList>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPathStroker>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace designer {

namespace {

// Lengths in scene units, so they grow and shrink with the zoom. HeaderHeight is shared by the
// box's size, its rows, its painting and the grab area that Places reports.
constexpr qreal PortRadius = 5;
constexpr qreal RowHeight = 18;
constexpr qreal HeaderHeight = 38;
constexpr qreal Pad = 10;
const QColor LinkColor(80, 88, 100);
const QColor SelectedColor(30, 110, 220);
const QColor PendingColor(215, 115, 0);
const QColor TargetColor(30, 165, 70);
const QColor OriginColor(30, 110, 220);
const QColor SourceColor(70, 130, 200);
const QColor SinkColor(120, 120, 120);
// The payload under this format is read as a UTF-8 class name in dropEvent; whatever starts the
// drag has to use the same string.
const char* const ClassMime = "application/x-plexa-class";

}  // namespace

// ---- Items ----------------------------------------------------------------------------------

class TPortItem : public QGraphicsEllipseItem {
 public:
  // Each item class has its own value here, since loops over scene items test type() before a
  // static_cast. Two classes with one value would make those casts wrong.
  enum { Type = UserType + 1 };
  // At is in the box's coordinates. The item itself stays at (0, 0) in its box and the ellipse is
  // drawn around At, so the centre of rect() is the port's place.
  TPortItem(QGraphicsItem* Box, const TPinInfo& Pin, QPointF At)
      : QGraphicsEllipseItem(At.x() - PortRadius, At.y() - PortRadius, 2 * PortRadius,
                             2 * PortRadius, Box),
        Path(Pin.Path),
        IsSource(Pin.IsSource) {
    SetState(0);
    setToolTip(QString::fromStdString(Pin.Path) + (IsSource ? "  (source pin)" : "  (sink pin)"));
    setZValue(2);
  }
  int type() const override { return Type; }
  QPointF Anchor() const { return mapToScene(rect().center()); }
  // 0 plain, 1 a pin the drag may end on, 2 where the drag started, 3 not a target.
  void SetState(int State) {
    // A target grows from radius 5 to 7 around the same centre. Anchor() therefore gives the same
    // point in each state, and the edges need no Adjust when highlights change.
    FState = State;
    const QColor Fill = State == 1   ? TargetColor
                        : State == 2 ? OriginColor
                        : IsSource   ? SourceColor
                                     : SinkColor;
    setBrush(State == 3 ? QColor(225, 225, 225) : Fill);
    setPen(QPen(State == 1 ? TargetColor.darker(140) : QColor(60, 60, 60), State == 1 ? 2 : 1));
    const qreal R = State == 1 ? PortRadius + 2 : PortRadius;
    const QPointF C = rect().center();
    setRect(C.x() - R, C.y() - R, 2 * R, 2 * R);
  }

  const char* StateName() const {
    return FState == 1 ? "target" : FState == 2 ? "origin" : FState == 3 ? "dimmed" : "plain";
  }

  std::string Path;
  bool IsSource;
  int FState = 0;
  // Pointers to items the scene owns, filled by Rebuild and followed by the box when it moves.
  // They end together with the ports when the scene is cleared.
  std::vector<TEdgeItem*> Edges;
  std::vector<TDanglingItem*> Pending;
};

// The curve of one link. The item stays at position (0, 0) without a parent, so its own
// coordinates are scene coordinates and the ports' anchors can go into the path as they are.
class TEdgeItem : public QGraphicsPathItem {
 public:
  enum { Type = UserType + 2 };
  TEdgeItem(TPortItem* From, TPortItem* To, const QString& Stream)
      : Source(From), Sink(To), Label(new QGraphicsSimpleTextItem(Stream, this)) {
    setFlag(ItemIsSelectable);
    setZValue(1);
    QFont F = QApplication::font();
    F.setPointSizeF(F.pointSizeF() * 0.85);
    Label->setFont(F);
    Label->setBrush(LinkColor);
    // A press on the text goes on to whatever lies beneath it instead of stopping at the label.
    Label->setAcceptedMouseButtons(Qt::NoButton);
    setToolTip(QString::fromStdString(From->Path + " \u2192 " + To->Path) + "  (" + Stream + ")");
    Adjust();
  }
  int type() const override { return Type; }
  void Adjust() {
    // Both ports need a parent box and a final position by now: the anchors are scene points, and
    // the branch for a sink on the left asks for the boxes' bottoms.
    const QPointF A = Source->Anchor(), B = Sink->Anchor();
    QPainterPath P(A);
    if (B.x() >= A.x() + 40) {
      // The control points lie level with their ends, so the curve leaves and arrives
      // horizontally. From (0, 0) to (200, 50) Dx is 100 and they are (100, 0) and (100, 50); at a
      // distance of 60 the minimum of 40 applies.
      const qreal Dx = std::max<qreal>(40, (B.x() - A.x()) / 2);
      P.cubicTo(A + QPointF(Dx, 0), B - QPointF(Dx, 0), B);
    } else {
      // A sink left of its source: out to the right, back below both boxes, in from the left.
      const qreal Below = std::max(Source->parentItem()->sceneBoundingRect().bottom(),
                                   Sink->parentItem()->sceneBoundingRect().bottom()) + 24;
      const QPointF M((A.x() + B.x()) / 2, Below);
      // With A (300, 50), B (100, 80) and the lower box bottom at 150, Below is 174 and M is (200,
      // 174). The control points on both sides of M share its height, so the two halves join
      // without a kink.
      P.cubicTo(A + QPointF(50, 0), QPointF(A.x() + 50, Below), M);
      P.cubicTo(QPointF(B.x() - 50, Below), B - QPointF(50, 0), B);
    }
    setPath(P);
    const QPointF Mid = P.pointAtPercent(0.5);
    const QRectF R = Label->boundingRect();
    // Centred on the middle of the curve, with the text's lower edge one unit above it.
    Label->setPos(Mid - QPointF(R.width() / 2, R.height() + 1));
  }
  // A band 10 units wide along the curve takes the clicks. The inherited shape would also count
  // the area enclosed between the curve and the straight line joining its ends.
  QPainterPath shape() const override {
    QPainterPathStroker S;
    S.setWidth(10);
    return S.createStroke(path());
  }
  void paint(QPainter* P, const QStyleOptionGraphicsItem*, QWidget*) override {
    P->setRenderHint(QPainter::Antialiasing);
    P->setPen(QPen(isSelected() ? SelectedColor : LinkColor, isSelected() ? 3 : 1.6));
    P->setBrush(Qt::NoBrush);
    P->drawPath(path());
  }
  // Where a click selects it: away from the label in the middle.
  QPointF ClickPoint() const { return path().pointAtPercent(0.25); }

  TPortItem* Source;
  TPortItem* Sink;
  QGraphicsSimpleTextItem* Label;
};

// A name a pin still waits for: a short dashed curve from the pin to a small box with the text.
// Like an edge it stays at (0, 0) in the scene. Entry is a copy, so the item does not depend on
// the list it was made from.
class TDanglingItem : public QGraphicsPathItem {
 public:
  enum { Type = UserType + 3 };
  TDanglingItem(TPortItem* Port, const TPendingName& N)
      : Holder(Port), Entry(N), End(new QGraphicsRectItem(this)),
        Label(new QGraphicsSimpleTextItem(this)) {
    setFlag(ItemIsSelectable);
    setZValue(1);
    Label->setText(QString::fromStdString((N.WantsSource ? "waits for source " : "waits for sink ") +
                                          N.Entry.AwaitedName));
    Label->setBrush(PendingColor.darker(120));
    Label->setAcceptedMouseButtons(Qt::NoButton);
    End->setBrush(QColor(255, 236, 205));
    End->setPen(QPen(PendingColor, 1.5));
    End->setAcceptedMouseButtons(Qt::NoButton);
    setToolTip(QString::fromStdString(N.Description) +
               "\nDrag the end onto a pin to link it instead; Delete forgets the name.");
    Adjust();
  }
  int type() const override { return Type; }
  void Adjust() {
    const QPointF A = Holder->Anchor();
    // A sink waits on its left, a source on its right.
    const qreal Dir = Entry.WantsSource ? -1 : 1;
    // For a pin at (100, 50) that waits for a source, Dir is -1 and B is (30, 72).
    const QPointF B = A + QPointF(Dir * 70, 22);
    QPainterPath P(A);
    P.cubicTo(A + QPointF(Dir * 30, 0), B - QPointF(Dir * 20, 0), B);
    setPath(P);
    const QRectF T = Label->boundingRect();
    // The text box touches the curve's end with its near side and is centred on it in height. With
    // B (30, 72) and a text of 80 by 14 it starts at (-62, 62), is 92 by 20 and so ends at x = 30.
    const QRectF Box(Entry.WantsSource ? B.x() - T.width() - 12 : B.x(), B.y() - T.height() / 2 - 3,
                     T.width() + 12, T.height() + 6);
    End->setRect(Box);
    Label->setPos(Box.topLeft() + QPointF(6, 3));
  }
  QPainterPath shape() const override {
    QPainterPathStroker S;
    S.setWidth(10);
    QPainterPath P = S.createStroke(path());
    // The text box belongs to the shape, so a click on it selects the whole item and not just one
    // on the thin curve.
    P.addRect(End->rect());
    return P;
  }
  void paint(QPainter* P, const QStyleOptionGraphicsItem*, QWidget*) override {
    P->setRenderHint(QPainter::Antialiasing);
    QPen Pen(isSelected() ? SelectedColor : PendingColor, isSelected() ? 3 : 1.8, Qt::DashLine);
    P->setPen(Pen);
    P->drawPath(path());
    // End is a child that paints itself after this item, so the selection colour has to be handed
    // to it here.
    End->setPen(QPen(isSelected() ? SelectedColor : PendingColor, 1.5));
  }
  // Compares a scene point with the child's rectangle directly. That holds as long as neither this
  // item nor End is given a position of its own.
  bool OnEnd(const QPointF& ScenePos) const { return End->rect().contains(ScenePos); }

  TPortItem* Holder;
  TPendingName Entry;
  QGraphicsRectItem* End;
  QGraphicsSimpleTextItem* Label;
};

// One component, drawn with its origin at the top left corner. The constructor works out rows,
// size and ports once; paint merely draws the result, so a change to the pins shows after a
// Rebuild.
class TBoxItem : public QGraphicsItem {
 public:
  enum { Type = UserType + 4 };
  struct TRow {
    QString Text;
    bool Header = false;  // a pin list's name
  };

  TBoxItem(TCanvasView* Canvas, const TComponentInfo& C) : View(Canvas), Name(C.Name), Control(C.IsControl) {
    // Without ItemSendsGeometryChanges itemChange would not hear of position changes, and edges
    // would stay behind when the box is dragged.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setZValue(0);
    Title = QString::fromStdString(C.Name);
    ClassName = QString::fromStdString(C.ClassName);
    // Sinks in the left column, sources in the right, each list's entries under its name.
    std::vector<std::pair<TRow, const TPinInfo*>> Left, Right;
    // The side is part of the key, so a list with pins of both directions gets its name in both
    // columns.
    std::set<std::pair<std::string, bool>> Groups;
    // Rows keep pointers into C.Pins. They are used until the constructor ends and are not stored
    // in the item.
    for (const TPinInfo& P : C.Pins) {
      auto& Side = P.IsSource ? Right : Left;
      if (P.Group.empty()) {
        Side.push_back({{QString::fromStdString(P.Entry)}, &P});
        continue;
      }
      // insert reports true for the first pin of a list on this side, which is when the header row
      // is added. A header has no pin and so gets no port.
      if (Groups.insert({P.Group, P.IsSource}).second)
        Side.push_back({{QString::fromStdString(P.Group), true}, nullptr});
      // The index is what follows the last "_Pin": "Inputs_Pin3" gives the row "[3]". A pin with a
      // group must have that mark in its Entry.
      const std::string Index = P.Entry.substr(P.Entry.rfind("_Pin") + 4);
      Side.push_back({{QString::fromStdString("  [" + Index + "]")}, &P});
    }
    const QFontMetricsF M(QApplication::font());
    QFont Bold = QApplication::font();
    Bold.setBold(true);
    const QFontMetricsF MB(Bold);
    qreal LeftW = 0, RightW = 0;
    for (auto& [Row, P] : Left) LeftW = std::max(LeftW, M.horizontalAdvance(Row.Text));
    for (auto& [Row, P] : Right) RightW = std::max(RightW, M.horizontalAdvance(Row.Text));
    // The widest of title, class name, both columns with a gap of 24, and 110. Title 80, class
    // name 100 (counted as 90) and columns of 40 and 50 give 114, and 134 with the padding on both
    // sides.
    qreal W = std::max({MB.horizontalAdvance(Title), M.horizontalAdvance(ClassName) * 0.9,
                        LeftW + RightW + 24, qreal(110)});
    W = std::ceil(W + 2 * Pad);
    const size_t Rows = std::max(Left.size(), Right.size());
    // The columns stand side by side, so the longer one sets the height: three rows give 38 + 54 +
    // 5 = 97, none gives the bare header of 38.
    Size = QSizeF(W, std::ceil(HeaderHeight + static_cast<qreal>(Rows) * RowHeight + (Rows ? Pad / 2 : 0)));
    auto Place = [&](auto& Side, bool IsRight) {
      for (size_t I = 0; I < Side.size(); ++I) {
        // The middle of the row, used for both the text and the port: 47 for the first row, 65 for
        // the second.
        const qreal Y = HeaderHeight + static_cast<qreal>(I) * RowHeight + RowHeight / 2;
        Labels.push_back({Side[I].first, IsRight, Y});
        if (const TPinInfo* P = Side[I].second) {
          // A pin that is neither source nor sink keeps its label but has no port, so it cannot be
          // found in FPorts and no edge can end on it.
          if (!P->IsSource && !P->IsSink) continue;
          // The box is the port's parent: it owns the port and carries it along when moved. The
          // port's centre lies on the box's left or right border.
          Ports.push_back(new TPortItem(this, *P, QPointF(IsRight ? W : 0, Y)));
        }
      }
    };
    Place(Left, false);
    Place(Right, true);
    setToolTip(ClassName);
  }
  int type() const override { return Type; }
  // Leaves one unit around the box for the outline. Size is settled in the constructor; changing
  // it later would call for prepareGeometryChange first. The ports stick out further but are items
  // with bounds of their own.
  QRectF boundingRect() const override { return QRectF(QPointF(-1, -1), Size + QSizeF(2, 2)); }
  void paint(QPainter* P, const QStyleOptionGraphicsItem*, QWidget*) override {
    P->setRenderHint(QPainter::Antialiasing);
    const QRectF R(QPointF(0, 0), Size);
    P->setPen(QPen(isSelected() ? SelectedColor : QColor(110, 110, 110), isSelected() ? 2.5 : 1));
    P->setBrush(QColor(252, 252, 252));
    P->drawRoundedRect(R, 5, 5);
    QPainterPath Head;
    Head.addRoundedRect(QRectF(0, 0, Size.width(), HeaderHeight), 5, 5);
    P->fillPath(Head, Control ? QColor(222, 234, 250) : QColor(250, 240, 212));
    P->drawLine(QPointF(0, HeaderHeight), QPointF(Size.width(), HeaderHeight));
    QFont Bold = QApplication::font();
    Bold.setBold(true);
    P->setFont(Bold);
    P->setPen(Qt::black);
    P->drawText(QRectF(Pad, 3, Size.width() - 2 * Pad, 18), Qt::AlignLeft | Qt::AlignVCenter, Title);
    QFont Small = QApplication::font();
    Small.setPointSizeF(Small.pointSizeF() * 0.85);
    P->setFont(Small);
    P->setPen(QColor(100, 100, 100));
    P->drawText(QRectF(Pad, 19, Size.width() - 2 * Pad, 16), Qt::AlignLeft | Qt::AlignVCenter, ClassName);
    for (const TLabel& L : Labels) {
      QFont F = QApplication::font();
      F.setItalic(L.Row.Header);
      P->setFont(F);
      P->setPen(L.Row.Header ? QColor(90, 90, 90) : Qt::black);
      const QRectF Line(Pad, L.Y - RowHeight / 2, Size.width() - 2 * Pad, RowHeight);
      P->drawText(Line, (L.Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, L.Row.Text);
    }
  }
  QPointF Stored;  // where the component's stored position puts it

 protected:
  QVariant itemChange(GraphicsItemChange Change, const QVariant& Value) override {
    // The change must already have happened: Adjust reads the ports' scene positions, which would
    // still be the old ones at ItemPositionChange. During Layout the lists are empty, as edges are
    // made afterwards.
    if (Change == ItemPositionHasChanged)
      for (TPortItem* P : Ports) {
        for (TEdgeItem* E : P->Edges) E->Adjust();
        for (TDanglingItem* D : P->Pending) D->Adjust();
      }
    return QGraphicsItem::itemChange(Change, Value);
  }

 public:
  struct TLabel {
    TRow Row;
    bool Right;
    qreal Y;
  };
  TCanvasView* View;
  std::string Name;
  bool Control;
  QString Title, ClassName;
  QSizeF Size;
  std::vector<TLabel> Labels;
  std::vector<TPortItem*> Ports;
};

// ---- View -----------------------------------------------------------------------------------

TCanvasView::TCanvasView(QWidget* Parent) : QGraphicsView(Parent), FScene(new QGraphicsScene(this)) {
  setScene(FScene);
  setRenderHint(QPainter::Antialiasing);
  setDragMode(QGraphicsView::RubberBandDrag);
  setAcceptDrops(true);
  setBackgroundBrush(QColor(238, 240, 243));
  // Painting only what moved keeps a drag of one box among a thousand cheap.
  setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
  FScene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
  // Reports the name of a selected box, or an empty string when no box is selected, which includes
  // a selection of edges alone.
  connect(FScene, &QGraphicsScene::selectionChanged, this, [this] {
    emit SelectionChanged(QString::fromStdString(SelectedComponent()));
  });
}

TCanvasView::~TCanvasView() = default;

// A null Doc leaves an empty canvas. The pins are dropped before Rebuild because they are kept by
// component name, and Layout would apply them to a box of the same name in the new document.
void TCanvasView::SetDocument(TDesignDocument* Doc) {
  FDoc = Doc;
  FPinned.clear();
  Rebuild();
  // A hidden view may not have its real size yet, so the fit then waits for the first resize while
  // visible.
  FFitPending = true;
  if (isVisible()) Fit();
}

void TCanvasView::resizeEvent(QResizeEvent* E) {
  QGraphicsView::resizeEvent(E);
  if (FFitPending && isVisible()) Fit();
}

// Shrinks and never enlarges. A scene of 1600 by 900 in a view of 800 by 600 gets the factor 0.5,
// the smaller of 0.5 and 0.67. One 4000 wide would need 0.2, is held at 0.5 and stays partly
// outside the view.
void TCanvasView::Fit() {
  FFitPending = false;
  // A form larger than the view is shown whole, down to half its size.
  resetTransform();
  const QRectF Scene = FScene->sceneRect();
  const QSizeF View = viewport()->size();
  if (FDoc && !Scene.isEmpty() && (Scene.width() > View.width() || Scene.height() > View.height())) {
    const qreal F = std::max<qreal>(0.5, std::min(View.width() / Scene.width(), View.height() / Scene.height()));
    scale(F, F);
  }
  if (FDoc) centerOn(Scene.center());
}

// Selection is carried over by name, since the items themselves do not survive. Safe to call with
// no document, which just empties the scene.
void TCanvasView::Rebuild() {
  // What was selected, by name.
  std::set<std::string> Selected;
  for (QGraphicsItem* I : FScene->selectedItems()) {
    if (I->type() == TBoxItem::Type) Selected.insert("box " + static_cast<TBoxItem*>(I)->Name);
    if (I->type() == TEdgeItem::Type) Selected.insert("edge " + static_cast<TEdgeItem*>(I)->Sink->Path);
    if (I->type() == TDanglingItem::Type) {
      auto* D = static_cast<TDanglingItem*>(I);
      Selected.insert("pending " + D->Holder->Path + " " + D->Entry.Entry.AwaitedName);
    }
  }
  // Taking the items away and selecting them again would otherwise emit SelectionChanged from a
  // half-built scene. The block lasts to the end of the method, so a rebuild reports no selection
  // change, even if the selected component is gone.
  const QSignalBlocker Quiet(FScene);
  // Has to come before the scene is cleared, because it walks the ports in FPorts. The drag
  // pointers are reset for the same reason: their items are about to be deleted, so a drag in
  // progress ends here.
  ClearHighlights();
  FDragFrom = nullptr;
  FRepairing = nullptr;
  FDragLine = nullptr;
  // Deletes the items; the containers below hold plain pointers to them and must be emptied before
  // anything looks in them.
  FScene->clear();
  FBoxes.clear();
  FPorts.clear();
  FEdges.clear();
  FPending.clear();
  if (!FDoc) return;

  const std::vector<TComponentInfo> Components = FDoc->Components();
  for (const TComponentInfo& C : Components) {
    auto* B = new TBoxItem(this, C);
    FScene->addItem(B);
    FBoxes.insert(QString::fromStdString(C.Name), B);
    for (TPortItem* P : B->Ports) FPorts.insert(QString::fromStdString(P->Path), P);
  }
  // Before the links, whose curves are computed from the ports' positions on construction.
  Layout(Components);
  for (const TLinkInfo& L : FDoc->Links()) {
    TPortItem* From = FPorts.value(QString::fromStdString(L.Source));
    TPortItem* To = FPorts.value(QString::fromStdString(L.Sink));
    if (!From || !To) continue;  // a pin on another root
    auto* E = new TEdgeItem(From, To, QString::fromStdString(L.Stream));
    FScene->addItem(E);
    // Known to both ports, so moving either box bends the edge.
    From->Edges.push_back(E);
    To->Edges.push_back(E);
    FEdges.push_back(E);
  }
  for (const TPendingName& N : FDoc->PendingNames()) {
    TPortItem* Holder = FPorts.value(QString::fromStdString(N.Entry.PinPath));
    if (!Holder) continue;  // a list position without a pin yet: listed by the window only
    auto* D = new TDanglingItem(Holder, N);
    FScene->addItem(D);
    Holder->Pending.push_back(D);
    FPending.push_back(D);
  }
  for (TBoxItem* B : FBoxes)
    if (Selected.count("box " + B->Name)) B->setSelected(true);
  // An edge is recognised by its sink alone, the same key that Unlink takes.
  for (TEdgeItem* E : FEdges)
    if (Selected.count("edge " + E->Sink->Path)) E->setSelected(true);
  for (TDanglingItem* D : FPending)
    if (Selected.count("pending " + D->Holder->Path + " " + D->Entry.Entry.AwaitedName))
      D->setSelected(true);
  // Taken last, when all items are in place, with a margin of 60 to scroll into.
  FScene->setSceneRect(FScene->itemsBoundingRect().adjusted(-60, -60, 60, 60));
}

void TCanvasView::Layout(const std::vector<TComponentInfo>& Components) {
  // The smallest spreading of the stored positions at which no two boxes overlap.
  std::vector<TBoxItem*> Placed;
  // Runs parallel to Placed and holds the stored positions in the document's units; multiplied by
  // FScale they become scene positions.
  std::vector<QPointF> At;
  std::vector<TBoxItem*> Loose;
  for (const TComponentInfo& C : Components) {
    TBoxItem* B = FBoxes.value(QString::fromStdString(C.Name));
    if (C.HasPosition) {
      Placed.push_back(B);
      At.emplace_back(C.Left, C.Top);
    } else {
      Loose.push_back(B);
    }
  }
  // Stored positions a little spread out; a box that would cover one placed before it (in
  // reading order, top to bottom) is shown right of it. Only moving a box stores a position.
  std::vector<size_t> Order(Placed.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  // Boxes the user has moved stand exactly where they were put; the others make room.
  auto Pinned = [&](size_t I) {
    // A pin counts while the document still holds the position that was pinned. Once the stored
    // position changes by another way, the two differ and the box is spread like the others.
    const auto F = FPinned.find(Placed[I]->Name);
    return F != FPinned.end() && QPointF(F->second) == At[I];
  };
  // Pinned boxes come first so that their places are taken before any other box looks for room.
  std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
    if (Pinned(A) != Pinned(B)) return Pinned(A);
    return At[A].y() != At[B].y() ? At[A].y() < At[B].y() : At[A].x() < At[B].x();
  });
  std::vector<QPointF> Shown(Placed.size());
  std::vector<QRectF> Taken;
  for (size_t A : Order) {
    QRectF R(At[A] * FScale, Placed[A]->Size);
    // Checks again after each move, since the new place may hit another box. With a box from 0 to
    // 150 in the way, one at 100 goes to 260. A move always leads right and ends 110 clear of a
    // box, more than the margin of 40, so no box is hit twice and the loop ends. Pinned boxes skip
    // it and may overlap each other.
    for (bool Moved = !Pinned(A); Moved;) {
      Moved = false;
      for (const QRectF& T : Taken)
        if (R.intersects(T.adjusted(-40, -12, 40, 12))) {
          R.moveLeft(T.right() + 110);  // room for the edge between them and its label
          Moved = true;
        }
    }
    Shown[A] = R.topLeft();
    Taken.push_back(R);
  }
  QRectF Bounds;
  for (size_t I = 0; I < Placed.size(); ++I) {
    Placed[I]->setPos(Shown[I]);
    // The place as shown, not the document's own value. mouseReleaseEvent compares against it, so
    // a box that was merely spread does not count as moved by the user.
    Placed[I]->Stored = Placed[I]->pos();
    Bounds |= Placed[I]->sceneBoundingRect();
  }
  if (Loose.empty()) return;
  // The others in columns by their distance from a source: a component stands right of every
  // component that feeds it.
  std::map<std::string, int> Layer;
  std::map<std::string, TBoxItem*> ByName;
  for (TBoxItem* B : Loose) {
    Layer[B->Name] = 0;
    ByName[B->Name] = B;
  }
  std::vector<std::pair<std::string, std::string>> Feeds;
  for (const TLinkInfo& L : FDoc->Links()) {
    // The component is the part of the pin path before the first dot: "Mixer.In" belongs to
    // "Mixer".
    const std::string From = L.Source.substr(0, L.Source.find('.'));
    const std::string To = L.Sink.substr(0, L.Sink.find('.'));
    // Links with an end on a placed box have no say in the columns, and a component linked to
    // itself cannot stand right of itself.
    if (From != To && ByName.count(From) && ByName.count(To)) Feeds.emplace_back(From, To);
  }
  // Pushes each sink at least one column right of its source until nothing changes. For A to B, B
  // to C and A to C the layers are 0, 1 and 2. In a ring there is no such order; the limit on
  // layer and rounds stops it, so two boxes feeding each other end at 0 and 1.
  for (size_t Round = 0; Round < Loose.size(); ++Round) {
    bool Changed = false;
    for (const auto& [From, To] : Feeds)
      if (Layer[To] < Layer[From] + 1 && Layer[From] + 1 < static_cast<int>(Loose.size())) {
        Layer[To] = Layer[From] + 1;
        Changed = true;
      }
    if (!Changed) break;
  }
  qreal Widest = 0;
  for (TBoxItem* B : Loose) Widest = std::max(Widest, B->Size.width());
  // Right of everything that has a stored position, or at the origin when nothing has.
  const qreal X0 = Bounds.isNull() ? 0 : Bounds.right() + 120;
  const qreal Y0 = Bounds.isNull() ? 0 : Bounds.top();
  std::map<int, qreal> Y;
  for (TBoxItem* B : Loose) {
    const int L = Layer[B->Name];
    // The next free height of this column; a column's first box starts it at Y0.
    qreal& Next = Y.try_emplace(L, Y0).first->second;
    // Columns share one pitch, so the widest box fits in each: with Widest 140 they stand 250
    // apart.
    B->setPos(X0 + L * (Widest + 110), Next);
    // Equal to the shown place, so a component without a stored position gets one when the user
    // drags it and not by being displayed.
    B->Stored = B->pos();
    Next += B->Size.height() + 26;
  }
}

// Empty when no box is selected. With several selected one of them is returned, and Qt promises no
// order among them.
std::string TCanvasView::SelectedComponent() const {
  for (QGraphicsItem* I : FScene->selectedItems())
    if (I->type() == TBoxItem::Type) return static_cast<TBoxItem*>(I)->Name;
  return {};
}

// An unknown name leaves nothing selected. Clearing and selecting can each emit SelectionChanged,
// so a listener may see an empty name before the new one.
void TCanvasView::SelectComponent(const std::string& Name) {
  FScene->clearSelection();
  if (TBoxItem* B = FBoxes.value(QString::fromStdString(Name))) {
    B->setSelected(true);
    ensureVisible(B);
  }
}

// Lists what is on the canvas as kind, name, screen rectangle and state. The rectangles hold for
// the current scroll and zoom and are out of date once either changes.
std::vector<TCanvasView::TPlace> TCanvasView::Places() const {
  std::vector<TPlace> Out;
  // From the scene through the view's transform to viewport pixels, and from there to the screen.
  auto Global = [this](const QRectF& SceneRect) {
    const QRect R = mapFromScene(SceneRect).boundingRect();
    return QRect(viewport()->mapToGlobal(R.topLeft()), R.size());
  };
  auto Around = [&](const QPointF& P) { return Global(QRectF(P - QPointF(3, 3), QSizeF(6, 6))); };
  auto Sel = [](const QGraphicsItem* I) { return I->isSelected() ? "selected" : "plain"; };
  for (TBoxItem* B : FBoxes) {
    // The header: a place to grab the box by.
    Out.push_back({"box", B->Name,
                   Global(B->mapRectToScene(QRectF(0, 0, B->Size.width(), HeaderHeight))), Sel(B)});
  }
  for (TPortItem* P : FPorts) Out.push_back({"port", P->Path, Around(P->Anchor()), P->StateName()});
  for (TEdgeItem* E : FEdges)
    Out.push_back({"edge", E->Source->Path + " " + E->Sink->Path, Around(E->ClickPoint()), Sel(E)});
  for (TDanglingItem* D : FPending)
    Out.push_back({"pending", D->Holder->Path + " " + D->Entry.Entry.AwaitedName,
                   Global(D->End->rect()), Sel(D)});
  return Out;
}

TPortItem* TCanvasView::PortAt(const QPoint& ViewPos) const {
  // A little slack: ports are small.
  const QRect Near(ViewPos - QPoint(6, 6), QSize(13, 13));
  TPortItem* Best = nullptr;
  qreal BestD = 1e9;
  // All items under the square are looked at, so an edge or box lying above a port does not hide
  // it. Where several ports are near, the one whose centre is closest wins.
  for (QGraphicsItem* I : items(Near))
    if (I->type() == TPortItem::Type) {
      auto* P = static_cast<TPortItem*>(I);
      const qreal D = QLineF(mapFromScene(P->Anchor()), ViewPos).length();
      if (D < BestD) {
        BestD = D;
        Best = P;
      }
    }
  return Best;
}

void TCanvasView::ClearHighlights() {
  for (TPortItem* P : FPorts) P->SetState(0);
}

void TCanvasView::StartLinkDrag(TPortItem* From, const QPointF& ScenePos) {
  FDragFrom = From;
  // Only the pins the framework says can be linked stand out.
  std::set<std::string> Targets;
  for (std::string& T : FDoc->LinkTargets(From->Path)) Targets.insert(std::move(T));
  // The colours are a hint and do not bar a drop: EndDrag passes a dimmed port to the document as
  // well, which then gives its reason for refusing.
  for (TPortItem* P : FPorts) P->SetState(P == From ? 2 : Targets.count(P->Path) ? 1 : 3);
  // The line belongs to the scene until the drag ends, when it is deleted by hand.
  FDragLine = FScene->addLine(QLineF(From->Anchor(), ScenePos), QPen(OriginColor, 1.5, Qt::DashLine));
  FDragLine->setZValue(3);
}

void TCanvasView::StartRepairDrag(TDanglingItem* Pending, const QPointF& ScenePos) {
  // Set instead of FDragFrom, which stays null; that is how EndDrag tells a repair from a new
  // link.
  FRepairing = Pending;
  std::set<std::string> Targets;
  for (std::string& T : FDoc->LinkTargets(Pending->Holder->Path)) Targets.insert(std::move(T));
  for (TPortItem* P : FPorts)
    P->SetState(P == Pending->Holder ? 2 : Targets.count(P->Path) ? 1 : 3);
  FDragLine =
      FScene->addLine(QLineF(Pending->Holder->Anchor(), ScenePos), QPen(PendingColor, 1.5, Qt::DashLine));
  FDragLine->setZValue(3);
}

void TCanvasView::mousePressEvent(QMouseEvent* E) {
  if (FDoc && E->button() == Qt::LeftButton) {
    const QPointF S = mapToScene(E->pos());
    // Ports are tried first and the base class last. Passed on to the base class, the press would
    // select or start moving the box beneath, or start a rubber band.
    if (TPortItem* P = PortAt(E->pos())) {
      StartLinkDrag(P, S);
      E->accept();
      return;
    }
    for (TDanglingItem* D : FPending)
      if (D->OnEnd(S)) {
        FScene->clearSelection();
        // Selected as a plain click would do, so that Delete afterwards acts on this name.
        D->setSelected(true);
        StartRepairDrag(D, S);
        E->accept();
        return;
      }
  }
  QGraphicsView::mousePressEvent(E);
}

void TCanvasView::mouseMoveEvent(QMouseEvent* E) {
  if (FDragLine) {
    QLineF L = FDragLine->line();
    L.setP2(mapToScene(E->pos()));
    FDragLine->setLine(L);
    E->accept();
    return;
  }
  QGraphicsView::mouseMoveEvent(E);
}

void TCanvasView::mouseReleaseEvent(QMouseEvent* E) {
  if (FDragLine && E->button() == Qt::LeftButton) {
    EndDrag(E->pos());
    E->accept();
    return;
  }
  // The base class finishes its own drag first; after that the boxes' positions are final and can
  // be compared.
  QGraphicsView::mouseReleaseEvent(E);
  if (!FDoc) return;
  // Boxes the user moved store their new places, one edit each.
  std::vector<std::pair<std::string, QPointF>> Moved;
  for (TBoxItem* B : FBoxes)
    if (B->pos() != B->Stored) Moved.emplace_back(B->Name, B->pos());
  if (Moved.empty()) return;
  bool Any = false;
  for (const auto& [Name, At] : Moved) {
    // Back to the document's units and rounded to whole numbers: with a scale of 1.5, a box
    // dropped at x = 100 is stored at 67.
    const QPointF P = At / FScale;
    const QPoint Stored(static_cast<int32_t>(std::lround(P.x())), static_cast<int32_t>(std::lround(P.y())));
    // Pinned before the edit, so a layout that follows from it already finds the box pinned. If
    // the move is refused, the stored position differs from the pin and the pin has no effect.
    FPinned[Name] = Stored;
    const TEditResult R = FDoc->Move(Name, Stored.x(), Stored.y());
    if (R.Outcome == TOutcome::Done)
      Any = true;
    else
      emit Message("Not moved: " + QString::fromStdString(R.Message));
  }
  if (Any) emit Edited();
  else Rebuild();  // back where they were stored
}

void TCanvasView::EndDrag(const QPoint& ViewPos) {
  // What the drag was about is copied and the drag state cleared before any edit, because Apply
  // may open a dialog or lead to a rebuild, and neither should meet a half-finished drag.
  TPortItem* From = FDragFrom;
  TDanglingItem* Repair = FRepairing;
  TPortItem* To = PortAt(ViewPos);
  delete FDragLine;
  FDragLine = nullptr;
  FDragFrom = nullptr;
  FRepairing = nullptr;
  ClearHighlights();
  if (Repair) {
    if (!To) {
      emit Message("Dropped on no pin: " + QString::fromStdString(Repair->Entry.Description));
      return;
    }
    // Copies of the names, since the items holding them may be deleted in the course of the edit.
    const std::string Holder = Repair->Holder->Path, Awaited = Repair->Entry.Entry.AwaitedName,
                      Target = To->Path;
    // Without a second step to offer, an Ask result is reported as not done.
    Apply(FDoc->RepairPendingName(Holder, Awaited, Target), {});
    return;
  }
  // Released on the port it started from, as after a plain click: nothing happens and nothing is
  // said.
  if (!From || To == From) return;
  if (!To) {
    emit Message(QString::fromStdString("Dropped on no pin: " + From->Path + " is not linked"));
    return;
  }
  const std::string A = From->Path, B = To->Path;
  // The first attempt is made without consent. If the document asks, the same link is tried again
  // with the third argument true; the names are captured by value for that.
  Apply(FDoc->Link(A, B), [this, A, B] { return FDoc->Link(A, B, true); });
}

// First is the result of an edit already attempted, so this method judges it and does not start
// it. Confirmed runs after a Yes, and its result is then treated like a first one.
void TCanvasView::Apply(const TEditResult& First, const std::function<TEditResult()>& Confirmed) {
  TEditResult R = First;
  if (R.Outcome == TOutcome::Ask && Confirmed) {
    const auto Answer = QMessageBox::question(
        this, "Replace the link?", QString::fromStdString(R.Message) + ".\n\nReplace it?");
    if (Answer != QMessageBox::Yes) {
      emit Message("Nothing linked: " + QString::fromStdString(R.Message));
      return;
    }
    R = Confirmed();
  }
  if (R.Outcome == TOutcome::Done) {
    if (!R.Message.empty()) emit Message(QString::fromStdString(R.Message));
    emit Edited();
  } else {
    emit Message("Not done: " + QString::fromStdString(R.Message));
    // Said where the pointer is, too: that is where the user looks.
    QToolTip::showText(QCursor::pos(), "Not linked: " + QString::fromStdString(R.Message), this);
  }
}

void TCanvasView::DeleteSelection() {
  if (!FDoc) return;
  // Collected first: every edit makes the scene again.
  std::vector<std::string> Sinks, Components;
  std::vector<std::pair<std::string, std::string>> Names;
  for (QGraphicsItem* I : FScene->selectedItems()) {
    if (I->type() == TEdgeItem::Type) Sinks.push_back(static_cast<TEdgeItem*>(I)->Sink->Path);
    if (I->type() == TDanglingItem::Type) {
      auto* D = static_cast<TDanglingItem*>(I);
      Names.emplace_back(D->Holder->Path, D->Entry.Entry.AwaitedName);
    }
    if (I->type() == TBoxItem::Type) Components.push_back(static_cast<TBoxItem*>(I)->Name);
  }
  bool Any = false;
  QStringList Done;
  // Takes results, so each edit has run by the time it is called. One refusal is reported and does
  // not stop the rest.
  auto Do = [&](const TEditResult& R, const QString& What) {
    if (R.Outcome == TOutcome::Done) {
      Any = true;
      Done << What;
    } else {
      emit Message("Not done: " + QString::fromStdString(R.Message));
    }
  };
  auto Q = [](const std::string& S) { return QString::fromStdString(S); };
  // Links and names go first, while the components holding their pins have not yet been deleted by
  // this pass.
  for (const std::string& S : Sinks) Do(FDoc->Unlink(S), "unlinked " + Q(S));
  for (const auto& [Holder, Awaited] : Names)
    Do(FDoc->RemovePendingName(Holder, Awaited),
       "removed " + Q(Holder) + "'s name " + Q(Awaited));
  for (const std::string& C : Components) Do(FDoc->DeleteComponent(C), "deleted " + Q(C));
  // Also guards Said[0] below: once one edit succeeded, Done has an entry and the text is not
  // empty.
  if (!Any) return;
  // Said, as a refusal is: a Delete with the wrong item selected should not pass unnoticed.
  QString Said = Done.join("; ");
  Said[0] = Said[0].toUpper();
  emit Message(Said);
  // Once for the whole selection, however many edits it took.
  emit Edited();
}

void TCanvasView::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_Delete || E->key() == Qt::Key_Backspace) {
    DeleteSelection();
    E->accept();
    return;
  }
  // Gives up the drag with the same clearing up as EndDrag, but without touching the document.
  if (E->key() == Qt::Key_Escape && FDragLine) {
    delete FDragLine;
    FDragLine = nullptr;
    FDragFrom = nullptr;
    FRepairing = nullptr;
    ClearHighlights();
    return;
  }
  QGraphicsView::keyPressEvent(E);
}

void TCanvasView::dragEnterEvent(QDragEnterEvent* E) {
  if (E->mimeData()->hasFormat(ClassMime)) E->acceptProposedAction();
}

void TCanvasView::dragMoveEvent(QDragMoveEvent* E) {
  // Needed besides dragEnterEvent: the base class would pass the move to the scene, where no item
  // takes it, and the drop would be refused.
  if (E->mimeData()->hasFormat(ClassMime)) E->acceptProposedAction();
}

void TCanvasView::dropEvent(QDropEvent* E) {
  if (!E->mimeData()->hasFormat(ClassMime)) return;
  // The drop point in the document's units, with a scale that is not positive counted as 1. At a
  // scale of 1.5, scene point (300, 150) becomes (200, 100); fractions are cut off, not rounded.
  const QPointF S = mapToScene(E->position().toPoint()) / (FScale > 0 ? FScale : 1);
  emit ClassDropped(QString::fromUtf8(E->mimeData()->data(ClassMime)), static_cast<int>(S.x()),
                    static_cast<int>(S.y()));
  E->acceptProposedAction();
}

void TCanvasView::wheelEvent(QWheelEvent* E) {
  if (E->modifiers() & Qt::ControlModifier) {
    // The two factors are inverses, so a step in and a step out return to the same zoom.
    const qreal F = E->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
    // Keeps the scene point under the pointer in place while scaling, as far as the scroll range
    // allows.
    setTransformationAnchor(AnchorUnderMouse);
    scale(F, F);
    E->accept();
    return;
  }
  QGraphicsView::wheelEvent(E);
}

}  // namespace designer
