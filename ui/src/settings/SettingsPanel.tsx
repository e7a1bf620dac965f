import type { AppSettings } from "../contract/contract";
import type { BrokerHostKind, HomeAssistantState } from "../contract/homeAssistant";
import { invoke } from "../host/bridge";
import { shallowEqual, usePage } from "../host/store";
import { HomeAssistantSection } from "./HomeAssistantSection";
import type { DraftProblems } from "./homeAssistantForm";
import { SettingsSheet } from "./SettingsSheet";

// Until the host's settings arrive the slider offers just the level shown.
const NO_RANGE = { min: 20, max: 20 };
const report = (e: Error) => console.error(e.message);

// The "Settings" sheet fed from the store; every change goes to the host.
export function SettingsPanel({
  onAutoConnectInfo,
  onOpenCleaning,
}: {
  onAutoConnectInfo: () => void;
  onOpenCleaning: () => void;
}) {
  const rig = usePage(
    (s) => ({
      connected: s.rig?.connected ?? false,
      haptic: s.rig?.haptic ?? false,
      autoShutOff: s.rig?.autoShutOff ?? 0,
      deviceName: s.shell?.deviceName ?? "",
    }),
    shallowEqual,
  );
  const settings = usePage((s) => s.settings);
  const homeAssistant = usePage((s) => s.homeAssistant);
  return (
    <SettingsSheet
      {...rig}
      autoConnect={settings?.autoConnect ?? false}
      lowBatteryEnabled={settings?.lowBatteryEnabled ?? true}
      lowBatteryThreshold={settings?.lowBatteryThreshold ?? 20}
      lowBatteryRange={settings?.lowBatteryRange ?? NO_RANGE}
      onHaptic={(on) => void invoke("rig_set_haptic", { on }).catch(report)}
      onAutoOffCommit={(minutes) => void invoke("rig_set_auto_shut_off", { minutes }).catch(report)}
      onSaveName={(name) => invoke<string | false>("rig_set_device_name", { name })}
      onOpenCleaning={onOpenCleaning}
      onAutoConnect={(on) =>
        void invoke<{ showInfo: boolean }>("settings_set_auto_connect", { on }).then(
          ({ showInfo }) => showInfo && onAutoConnectInfo(),
          report,
        )
      }
      onAutoConnectInfo={onAutoConnectInfo}
      onLowBattery={(on) =>
        void invoke<AppSettings>("settings_set_low_battery", { on }).catch(report)
      }
      onWarnAt={(percent) => void invoke("settings_set_warn_at", { percent }).catch(report)}
      notices={{
        notifyReady: settings?.notifyReady ?? false,
        notifyCharged: settings?.notifyCharged ?? false,
        notifyOnlyInBackground: settings?.notifyOnlyInBackground ?? false,
      }}
      onNotice={(field, on) => void invoke("settings_write", { field, value: on }).catch(report)}
      diagnostics={{
        onSave: () => invoke<{ path: string } | null>("diagnostics_save", {}),
        onOpenLogFolder: () => invoke("diagnostics_open_log_folder", {}),
      }}
    >
      <HomeAssistantSection
        saved={homeAssistant}
        onApply={(args) => invoke<HomeAssistantState>("home_assistant_apply", { ...args })}
        onCheck={(host, port) => invoke<DraftProblems>("home_assistant_check", { host, port })}
        onHostKind={(host) =>
          invoke<{ kind: BrokerHostKind }>("home_assistant_host_kind", { host }).then((r) => r.kind)
        }
        onAllowStart={(allowed) =>
          invoke<HomeAssistantState>("home_assistant_allow_start", { allowed })
        }
      />
    </SettingsSheet>
  );
}
