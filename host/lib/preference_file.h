#pragma once

#include <QString>
#include <map>
#include <string>

#include "core/preference_store.h"

// The user's preferences in "preferences.json" of the per-user configuration folder: one
// JSON object of text keys to text values, readable by the user only. Every change is
// written at once and atomically. A file that cannot be read as such an object counts as
// empty and is kept aside under a new name rather than overwritten.
namespace trovik::host {

inline constexpr const char* PREFERENCES_FILE = "preferences.json";

class PreferenceFile final : public PreferenceStore {
 public:
  explicit PreferenceFile(QString folder);

  std::optional<std::string> get(std::string_view key) const override;
  void set(std::string_view key, std::string_view value) override;
  void remove(std::string_view key) override;
  // Every key and value, for the diagnostics.
  std::map<std::string, std::string> all() const { return {values_.begin(), values_.end()}; }

 private:
  void load();
  void save() const;

  QString folder_;
  QString path_;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace trovik::host
