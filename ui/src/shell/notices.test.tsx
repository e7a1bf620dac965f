// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ActivityNotice } from "./ActivityNotice";
import { ErrorScreen } from "./ErrorScreen";
import { ErrorToast } from "./ErrorToast";
import { LoadingOverlay } from "./LoadingOverlay";
import { RigLoadingOverlay } from "./RigLoadingOverlay";
import { updatePageState } from "../host/store";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("ErrorToast", () => {
  it("shows the error with a Dismiss button, nothing without one", () => {
    const onDismiss = vi.fn();
    const view = render(<ErrorToast error="Connection failed" onDismiss={onDismiss} />);
    expect(screen.getByRole("alert").textContent).toContain("Connection failed");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(onDismiss).toHaveBeenCalledTimes(1);
    view.rerender(<ErrorToast error={null} onDismiss={onDismiss} />);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("ActivityNotice", () => {
  it("shows its text as a status", () => {
    render(<ActivityNotice text="Local started a session" />);
    expect(screen.getByRole("status").textContent).toBe("Local started a session");
  });
});

describe("LoadingOverlay", () => {
  it("is busy, labelled, and shows the filled bar with its line", () => {
    render(<LoadingOverlay title="Loading profiles" bar={0.6} line="3 / 5" />);
    const overlay = screen.getByRole("status", { name: "Loading profiles" });
    expect(overlay.getAttribute("aria-busy")).toBe("true");
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("60");
    expect(overlay.textContent).toContain("3 / 5");
  });

  it("draws a moving bar without a value", () => {
    render(<LoadingOverlay title="Connecting…" bar="indeterminate" />);
    expect(
      screen.getByRole("progressbar", { name: "Connecting…" }).hasAttribute("aria-valuenow"),
    ).toBe(false);
  });
});

describe("RigLoadingOverlay", () => {
  const shell = {
    view: "controller",
    navHidden: false,
    connectionKey: 1,
    overlay: { visible: true, content: "loading", count: 3 },
    deviceName: null,
    communityOn: false,
    communityRefresh: 0,
  } as const;

  it.each([
    [false, "Loading profiles"],
    [true, "Brewing…"],
  ])("draws the host's overlay (Halloween %s: %s)", (halloween, title) => {
    updatePageState({ shell });
    render(<RigLoadingOverlay halloween={halloween} />);
    const bar = screen.getByRole("progressbar", { name: title });
    expect(bar.getAttribute("aria-valuenow")).toBe("60");
    updatePageState({ shell: null });
  });
});

describe("ErrorScreen", () => {
  function Broken(): never {
    throw new Error("first line\nsecond line");
  }

  it("shows the failure with its line breaks and reloads on request", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const reload = vi.fn();
    render(
      <ErrorScreen reload={reload}>
        <Broken />
      </ErrorScreen>,
    );
    expect(screen.getByRole("heading", { name: "Something went wrong" })).toBeTruthy();
    expect(screen.getByText(/first line/).textContent).toBe("first line\nsecond line");
    expect(log).toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Reload" }));
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
