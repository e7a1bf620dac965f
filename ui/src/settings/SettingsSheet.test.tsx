// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SettingsSheet, type SettingsSheetProps } from "./SettingsSheet";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function setup(overrides: Partial<SettingsSheetProps> = {}) {
  const props: SettingsSheetProps = {
    connected: true,
    haptic: false,
    autoShutOff: 15,
    deviceName: "Dab Rig",
    autoConnect: false,
    lowBatteryEnabled: true,
    lowBatteryThreshold: 20,
    lowBatteryRange: { min: 5, max: 50 },
    onHaptic: vi.fn(),
    onAutoOffCommit: vi.fn(),
    onSaveName: vi.fn((name: string) => Promise.resolve<string | false>(name)),
    onOpenCleaning: vi.fn(),
    onAutoConnect: vi.fn(),
    onAutoConnectInfo: vi.fn(),
    onLowBattery: vi.fn(),
    onWarnAt: vi.fn(),
    notices: { notifyReady: false, notifyCharged: false, notifyOnlyInBackground: false },
    onNotice: vi.fn(),
    diagnostics: { onSave: vi.fn(() => Promise.resolve(null)), onOpenLogFolder: vi.fn() },
    ...overrides,
  };
  const view = render(<SettingsSheet {...props} />);
  return { props, view };
}

const byRole = (role: string, name: string) => screen.getByRole(role, { name });
const nameField = () => byRole("textbox", "Device name") as HTMLInputElement;
const saveButton = () =>
  screen.getByRole("button", { name: /^(Save|Saved|…)$/ }) as HTMLButtonElement;

describe("SettingsSheet", () => {
  it("holds only a hint about the rig while none is connected", () => {
    setup({ connected: false });
    expect(screen.getByText("Connect a rig to change its settings.")).toBeTruthy();
    expect(screen.queryByRole("switch", { name: "Haptics" })).toBeNull();
    expect(byRole("switch", "Auto connect (experimental)")).toBeTruthy();
  });

  it("hands switch changes on", () => {
    const { props } = setup();
    fireEvent.click(byRole("switch", "Haptics"));
    expect(props.onHaptic).toHaveBeenCalledWith(true);
    fireEvent.click(byRole("switch", "Auto connect (experimental)"));
    expect(props.onAutoConnect).toHaveBeenCalledWith(true);
    fireEvent.click(byRole("switch", "Low battery warning"));
    expect(props.onLowBattery).toHaveBeenCalledWith(false);
    const info = byRole("button", "Auto connect info");
    expect(info.getAttribute("title")).toBe("Why is this experimental?");
    fireEvent.click(info);
    expect(props.onAutoConnectInfo).toHaveBeenCalledTimes(1);
    fireEvent.click(byRole("button", "Open"));
    expect(props.onOpenCleaning).toHaveBeenCalledTimes(1);
  });

  it("sends auto off once on slider release, and at once from the box", () => {
    const { props } = setup();
    const slider = byRole("slider", "Auto off in minutes");
    const box = byRole("textbox", "Auto off in minutes") as HTMLInputElement;
    fireEvent.pointerDown(slider);
    fireEvent.change(slider, { target: { value: "20" } });
    fireEvent.change(slider, { target: { value: "30" } });
    expect(box.value).toBe("30");
    expect(props.onAutoOffCommit).not.toHaveBeenCalled();
    fireEvent.pointerUp(window);
    expect(props.onAutoOffCommit).toHaveBeenCalledExactlyOnceWith(30);
    fireEvent.focus(box);
    fireEvent.change(box, { target: { value: "0" } });
    fireEvent.blur(box);
    expect(props.onAutoOffCommit).toHaveBeenLastCalledWith(0);
    expect(box.value).toBe("Off");
    expect((slider as HTMLInputElement).value).toBe("0");
  });

  it("follows the rig's auto off whenever it reports it", () => {
    const { props, view } = setup();
    view.rerender(<SettingsSheet {...props} autoShutOff={45} />);
    expect((byRole("slider", "Auto off in minutes") as HTMLInputElement).value).toBe("45");
  });

  it("shows the warning level only while the warning is on, within the host's range", () => {
    const { props, view } = setup();
    expect(screen.getByText("20%")).toBeTruthy();
    fireEvent.change(byRole("slider", "Low battery warning level"), { target: { value: "35" } });
    expect(props.onWarnAt).toHaveBeenCalledWith(35);
    expect(screen.getByText("35%")).toBeTruthy();
    // The slider's range is the host's.
    view.rerender(<SettingsSheet {...props} lowBatteryRange={{ min: 10, max: 40 }} />);
    const slider = byRole("slider", "Low battery warning level") as HTMLInputElement;
    expect([slider.min, slider.max]).toEqual(["10", "40"]);
    view.rerender(<SettingsSheet {...props} lowBatteryEnabled={false} />);
    expect(screen.queryByRole("slider", { name: "Low battery warning level" })).toBeNull();
  });

  it("offers the background-only choice while a notification is on", () => {
    const { props, view } = setup();
    const background = "Only while the app is in the background";
    expect(screen.queryByRole("switch", { name: background })).toBeNull();
    fireEvent.click(byRole("switch", "Notify when ready"));
    expect(props.onNotice).toHaveBeenCalledWith("notifyReady", true);
    const notices = { notifyReady: false, notifyCharged: true, notifyOnlyInBackground: false };
    view.rerender(<SettingsSheet {...props} notices={notices} />);
    fireEvent.click(byRole("switch", "Notify when charged"));
    expect(props.onNotice).toHaveBeenLastCalledWith("notifyCharged", false);
    fireEvent.click(byRole("switch", background));
    expect(props.onNotice).toHaveBeenLastCalledWith("notifyOnlyInBackground", true);
  });

  it("leaves the cut to the host and then shows the name it wrote; refuses a blank one", async () => {
    // The host counts code points: 30 emoji are 60 UTF-16 units, of which it keeps 29 emoji.
    const emoji = "🙂".repeat(30);
    const written = "🙂".repeat(29);
    const onSaveName = vi.fn(() => Promise.resolve(written));
    setup({ onSaveName });
    fireEvent.change(nameField(), { target: { value: emoji } });
    expect(nameField().value).toBe(emoji);
    await act(async () => fireEvent.click(saveButton()));
    expect(onSaveName).toHaveBeenCalledWith(emoji);
    expect(nameField().value).toBe(written);
    fireEvent.change(nameField(), { target: { value: "   " } });
    expect(saveButton().disabled).toBe(true);
  });

  it("saves the trimmed name: … while saving, Saved for 2 s", async () => {
    vi.useFakeTimers();
    let finish: (written: string | false) => void = () => undefined;
    const onSaveName = vi.fn(() => new Promise<string | false>((resolve) => (finish = resolve)));
    setup({ onSaveName });
    fireEvent.change(nameField(), { target: { value: "  Big Rig  " } });
    fireEvent.click(saveButton());
    expect(onSaveName).toHaveBeenCalledWith("Big Rig");
    expect(saveButton().textContent).toBe("…");
    expect(saveButton().disabled).toBe(true);
    expect(nameField().disabled).toBe(true);
    await act(async () => finish("Big Rig"));
    expect(saveButton().textContent).toBe("Saved");
    act(() => void vi.advanceTimersByTime(1999));
    expect(saveButton().textContent).toBe("Saved");
    act(() => void vi.advanceTimersByTime(1));
    expect(saveButton().textContent).toBe("Save");
  });

  it.each([
    ["resolves false", () => Promise.resolve<string | false>(false)],
    ["rejects", () => Promise.reject(new Error("Not connected"))],
  ])("leaves Save as it was when the save %s", async (_how, onSaveName) => {
    setup({ onSaveName });
    await act(async () => fireEvent.click(saveButton()));
    expect(saveButton().textContent).toBe("Save");
    expect(saveButton().disabled).toBe(false);
  });

  it("fills the name field from the rig unless the user is typing in it", () => {
    const { props, view } = setup();
    view.rerender(<SettingsSheet {...props} deviceName="Other" />);
    expect(nameField().value).toBe("Other");
  });
});
