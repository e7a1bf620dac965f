// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { type AlertsState, NO_ALERTS } from "./alertsState";
import { type AlertsHost, AlertsLayer } from "./AlertsLayer";

afterEach(cleanup);

function fakeHost(initial: AlertsState) {
  let handler: ((s: AlertsState) => void) | null = null;
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const host: AlertsHost = {
    invoke: (name, args) => {
      calls.push([name, args]);
      return Promise.resolve(name === "alerts_get_state" ? initial : null);
    },
    listen: (_name, h) => {
      handler = h;
      return () => (handler = null);
    },
  };
  return { host, calls, push: (s: AlertsState) => act(() => handler?.(s)) };
}

describe("AlertsLayer", () => {
  it("shows the update found at start and downloads it by hand", async () => {
    const h = fakeHost({
      ...NO_ALERTS,
      update: {
        versionName: "1.5.0",
        changelog: "Faster.",
        downloadAddress: "https://updates.example/t.flatpak",
        manual: true,
        downloading: false,
        percent: 0,
      },
    });
    render(<AlertsLayer host={h.host} />);
    expect(await screen.findByRole("dialog", { name: "Update available" })).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Download" }));
    expect(h.calls).toContainEqual(["update_download", undefined]);
  });

  it("opens the low-battery warning when the host says so and stores Don't show again", async () => {
    const h = fakeHost(NO_ALERTS);
    render(<AlertsLayer host={h.host} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    await h.push({ ...NO_ALERTS, lowBattery: { battery: 19 } });
    await userEvent.click(screen.getByRole("button", { name: "Don't show again" }));
    expect(h.calls).toContainEqual(["alerts_dismiss_low_battery", { forever: true }]);
  });

  it("answers the support prompt and starts the tipping flow after yes", async () => {
    const h = fakeHost(NO_ALERTS);
    const onTip = vi.fn();
    render(<AlertsLayer host={h.host} onTip={onTip} />);
    await h.push({ ...NO_ALERTS, supportPrompt: true });
    await userEvent.click(screen.getByRole("button", { name: "buy tollivar a dab" }));
    expect(h.calls).toContainEqual(["support_answer", { yes: true }]);
    expect(onTip).toHaveBeenCalledTimes(1);
  });
  it("lets Escape close the warning and answer no to the prompt, but not a press beside them", async () => {
    const h = fakeHost(NO_ALERTS);
    render(<AlertsLayer host={h.host} />);
    await h.push({ ...NO_ALERTS, supportPrompt: true });
    const overlay = screen.getByRole("dialog").parentElement!;
    await userEvent.pointer({ keys: "[MouseLeft]", target: overlay });
    expect(h.calls.filter(([n]) => n === "support_answer")).toEqual([]);
    await userEvent.keyboard("{Escape}");
    expect(h.calls).toContainEqual(["support_answer", { yes: false }]);
    await h.push({ ...NO_ALERTS, lowBattery: { battery: 12 } });
    await userEvent.keyboard("{Escape}");
    expect(h.calls).toContainEqual(["alerts_dismiss_low_battery", { forever: false }]);
  });
});
