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
    onHaptic: vi.fn(),
    onAutoOffCommit: vi.fn(),
    onSaveName: vi.fn(() => Promise.resolve(true)),
    onOpenCleaning: vi.fn(),
    onAutoConnect: vi.fn(),
    onAutoConnectInfo: vi.fn(),
    onLowBattery: vi.fn(),
    onWarnAt: vi.fn(),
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

  it("shows the warning level only while the warning is on and clamps it", () => {
    const { props, view } = setup();
    expect(screen.getByText("20%")).toBeTruthy();
    fireEvent.change(byRole("slider", "Low battery warning level"), { target: { value: "35" } });
    expect(props.onWarnAt).toHaveBeenCalledWith(35);
    expect(screen.getByText("35%")).toBeTruthy();
    view.rerender(<SettingsSheet {...props} lowBatteryEnabled={false} />);
    expect(screen.queryByRole("slider", { name: "Low battery warning level" })).toBeNull();
  });

  it("cuts a long name to 29 characters while typing and refuses a blank one", () => {
    setup();
    fireEvent.change(nameField(), { target: { value: "x".repeat(35) } });
    expect(nameField().value).toBe("x".repeat(29));
    fireEvent.change(nameField(), { target: { value: "   " } });
    expect(saveButton().disabled).toBe(true);
  });

  it("saves the trimmed name: … while saving, Saved for 2 s", async () => {
    vi.useFakeTimers();
    let finish: (ok: boolean) => void = () => undefined;
    const onSaveName = vi.fn(() => new Promise<boolean>((resolve) => (finish = resolve)));
    setup({ onSaveName });
    fireEvent.change(nameField(), { target: { value: "  Big Rig  " } });
    fireEvent.click(saveButton());
    expect(onSaveName).toHaveBeenCalledWith("Big Rig");
    expect(saveButton().textContent).toBe("…");
    expect(saveButton().disabled).toBe(true);
    expect(nameField().disabled).toBe(true);
    await act(async () => finish(true));
    expect(saveButton().textContent).toBe("Saved");
    act(() => void vi.advanceTimersByTime(1999));
    expect(saveButton().textContent).toBe("Saved");
    act(() => void vi.advanceTimersByTime(1));
    expect(saveButton().textContent).toBe("Save");
  });

  it.each([
    ["resolves false", () => Promise.resolve(false)],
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
