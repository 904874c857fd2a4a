/*
 * Maps stream type GUIDs to display names in one process-wide list, which lookup and registration
 * both scan from the front.
 */
#include <plexa/pins/StreamTypes.h>

namespace plexa {

cp::TList<TStreamTypeEntry> StreamTypeNames;

const cp::TClassInfo& TPinType::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPinType>("TPinType").Build();
  return Info;
}

std::string LookupStreamName(const cp::TGUID& StreamType) {
  for (const TStreamTypeEntry& E : StreamTypeNames)
    if (E.StreamType == StreamType) return E.Name;
  // A GUID registered with an empty name gets this same answer.
  return {};
}

void RegisterStreamName(const cp::TGUID& StreamType, std::string_view Name) {
  for (TStreamTypeEntry& E : StreamTypeNames)
    if (E.StreamType == StreamType) {
      E.Name = std::string(Name);
      return;
    }
  // Reached only when no row matched, so registering never duplicates a GUID.
  StreamTypeNames.Add({StreamType, std::string(Name)});
}

}  // namespace plexa
