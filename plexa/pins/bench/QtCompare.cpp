// Sending one value to N receivers through Qt 6 direct connections, each to a slot that hands
// the value to the same receivers as the other rows.
#include <QObject>

#include <memory>
#include <vector>

#include <plexa/pins/bench/BenchPins.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa::bench {

class TQtSender : public QObject {
  Q_OBJECT

 signals:
  void Value(int Value);
};

// Qt delivers to QObjects: each one hands the value on to its receiver, a sink pin as in
// the other rows.
class TQtReceiver : public QObject {
  Q_OBJECT

 public:
  TReceiver* Target = nullptr;

 public slots:
  void Put(int Value) { Target->Put(Value); }
};

namespace {

void BM_QtDirectConnection(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  cp::TComponent Owner(nullptr);
  auto Sinks = MakeSinks(&Owner, State.range(0));
  TQtSender Sender;
  std::vector<std::unique_ptr<TQtReceiver>> R;
  for (int64_t I = 0; I < State.range(0); ++I) {
    R.push_back(std::make_unique<TQtReceiver>());
    R.back()->Target = Sinks[static_cast<size_t>(I)].get();
    QObject::connect(&Sender, &TQtSender::Value, R.back().get(), &TQtReceiver::Put,
                     Qt::DirectConnection);
  }
  MeasureSend(State, State.range(0), [&] { emit Sender.Value(1); });
}
BENCHMARK(BM_QtDirectConnection)->Arg(1)->Arg(16)->Arg(1024);

// Link plus unlink of one more receiver next to N connected ones.
void BM_QtConnectDisconnect(benchmark::State& State) {
  TQtSender Sender;
  std::vector<std::unique_ptr<TQtReceiver>> R;
  for (int64_t I = 0; I < State.range(0); ++I) {
    R.push_back(std::make_unique<TQtReceiver>());
    QObject::connect(&Sender, &TQtSender::Value, R.back().get(), &TQtReceiver::Put,
                     Qt::DirectConnection);
  }
  TQtReceiver Extra;
  for (auto _ : State) {
    QObject::connect(&Sender, &TQtSender::Value, &Extra, &TQtReceiver::Put, Qt::DirectConnection);
    QObject::disconnect(&Sender, &TQtSender::Value, &Extra, &TQtReceiver::Put);
  }
}
BENCHMARK(BM_QtConnectDisconnect)->Arg(0)->Arg(1024);

}  // namespace
}  // namespace plexa::bench

#include "QtCompare.moc"
