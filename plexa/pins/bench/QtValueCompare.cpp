// Sending a std::string to N receivers through Qt 6 direct connections, each to a slot that
// hands it to the same receivers as the value stream's row.
#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include <plexa/pins/bench/Receivers.h>
#include <plexa/pins/bench/ValuePins.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa::bench {

class TQtStringSender : public QObject {
  Q_OBJECT

 signals:
  void Value(const std::string& Value);
};

class TQtStringReceiver : public QObject {
  Q_OBJECT

 public:
  TStringReceiver* Target = nullptr;

 public slots:
  void Put(const std::string& Value) { Target->Put(Value); }
};

namespace {

void BM_QtDirectConnectionString(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  cp::TComponent Owner(nullptr);
  auto Sinks = MakeStringSinks(&Owner, State.range(0));
  TQtStringSender Sender;
  std::vector<std::unique_ptr<TQtStringReceiver>> R;
  for (auto& S : Sinks) {
    R.push_back(std::make_unique<TQtStringReceiver>());
    R.back()->Target = S.get();
    QObject::connect(&Sender, &TQtStringSender::Value, R.back().get(), &TQtStringReceiver::Put,
                     Qt::DirectConnection);
  }
  const std::string& Value = BenchText;
  MeasureSend(State, State.range(0), [&] { emit Sender.Value(Value); });
}
BENCHMARK(BM_QtDirectConnectionString)->Arg(1)->Arg(16)->Arg(1024);

}  // namespace
}  // namespace plexa::bench

#include "QtValueCompare.moc"
