// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SocialIdentity, SocialState } from "../contract/social";
import type { SocialHost } from "./socialHost";
import { SocialView } from "./SocialView";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const IDENTITY: SocialIdentity = {
  userId: "u1",
  displayName: "Quiet Otter 4411",
  friendCode: "K7P2M9QX",
  showOnGlobal: true,
  publishProfiles: true,
  showDeviceNames: false,
  showProfileNames: true,
  syncAppSettings: false,
  hasApprovedName: false,
};

const BASE: SocialState = {
  pane: "gate",
  busy: false,
  error: null,
  newCode: null,
  identity: null,
  tab: "leaderboard",
  hasRecoveryCode: false,
};

function fakeHost(overrides: Partial<SocialHost> = {}): SocialHost {
  return {
    load: vi.fn(() => Promise.resolve()),
    retry: vi.fn(),
    turnOn: vi.fn(),
    showRestore: vi.fn(),
    back: vi.fn(),
    signIn: vi.fn(() => Promise.resolve(true)),
    codeSaved: vi.fn(),
    setPrivacy: vi.fn(),
    setTab: vi.fn(),
    recoveryCode: vi.fn(() => Promise.resolve("ABCDE-FGHJK-MNPQR-STUVW")),
    signOut: vi.fn(),
    deleteAccount: vi.fn(() => Promise.resolve(true)),
    reportError: vi.fn(),
    copyText: vi.fn(() => Promise.resolve()),
    ...overrides,
  };
}

function setup(state: Partial<SocialState> | null, overrides: Partial<SocialHost> = {}) {
  const host = fakeHost(overrides);
  const onClose = vi.fn();
  const full = state && { ...BASE, ...state };
  const view = render(
    <SocialView state={full} host={host} onClose={onClose} advanced={<p>remote pane</p>} />,
  );
  const rerender = (next: Partial<SocialState>) =>
    view.rerender(
      <SocialView
        state={{ ...BASE, ...state, ...next }}
        host={host}
        onClose={onClose}
        advanced={<p>remote pane</p>}
      />,
    );
  return { host, onClose, rerender };
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const text = (t: string) => screen.getByText(t);

describe("SocialView header", () => {
  it("goes back to the controller from the close button", () => {
    const { onClose } = setup({ pane: "gate" });
    expect(screen.getByRole("heading", { level: 1, name: "Social" })).toBeTruthy();
    const close = button("Back to controller");
    expect(close.textContent).toBe("✕");
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("SocialView account states", () => {
  it.each([null, { pane: "checking" as const }])("shows the check while %j", (state) => {
    setup(state);
    expect(screen.getByRole("progressbar", { name: "Checking your account…" })).toBeTruthy();
  });

  it("keeps a stored account whose check failed: its error and a retry, no new account", () => {
    const { host } = setup({ pane: "check_failed", error: "Network unreachable" });
    expect(screen.getByRole("heading", { name: "Couldn't check your account" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("Network unreachable");
    expect(screen.queryByRole("button", { name: "Turn on Social" })).toBeNull();
    fireEvent.click(button("Try again"));
    expect(host.retry).toHaveBeenCalledOnce();
  });

  it("names both missing settings when not configured", () => {
    setup({ pane: "not_configured" });
    expect(screen.getByRole("heading", { name: "Not configured" })).toBeTruthy();
    const body = screen.getByText(/base URL/);
    expect(body.textContent).toMatch(/anonymous key/);
    expect(body.textContent).toMatch(/restart/);
  });

  it("explains the gate and offers both ways in", () => {
    const { host } = setup({ pane: "gate", error: "Code collision, freak accident." });
    expect(screen.getByRole("heading", { name: "Off by default" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("Code collision, freak accident.");
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "No email, no password, no sign in with anything",
      "You get a display name and a friend code, nothing else",
      "Friends are added by code only, never from the leaderboard",
      "You choose what gets shared, and can delete everything later",
    ]);
    fireEvent.click(button("Turn on Social"));
    expect(host.turnOn).toHaveBeenCalledTimes(1);
    fireEvent.click(button("I already have a recovery code"));
    expect(host.showRestore).toHaveBeenCalledTimes(1);
  });

  it('reads "Setting up…" and holds the buttons while busy', () => {
    setup({ pane: "gate", busy: true });
    expect(button("Setting up…").disabled).toBe(true);
    expect(button("I already have a recovery code").disabled).toBe(true);
  });

  it("leaves the new code's pane with its quiet button", () => {
    const { host } = setup({ pane: "show_code", newCode: "ABCDE-FGHJK-MNPQR-STUVW" });
    expect(screen.getByRole("heading", { name: "Save this code" })).toBeTruthy();
    expect(screen.getByRole("status", { name: "Your recovery code" }).textContent).toBe(
      "ABCDE-FGHJK-MNPQR-STUVW",
    );
    fireEvent.click(button("I've saved it"));
    expect(host.codeSaved).toHaveBeenCalledTimes(1);
  });
});

describe("moving between panes", () => {
  it("puts the focus on the new pane's heading", () => {
    const { rerender } = setup({ pane: "gate" });
    expect(document.activeElement).toBe(screen.getByRole("heading", { level: 1 }));
    fireEvent.click(button("I already have a recovery code"));
    rerender({ pane: "restore" });
    expect(document.activeElement).toBe(
      screen.getByRole("heading", { name: "Enter your recovery code" }),
    );
  });
});

describe("restore pane", () => {
  const field = () => screen.getByRole("textbox", { name: "Recovery code" }) as HTMLInputElement;

  it("normalises the code as it is typed and allows signing in only at 20 symbols", () => {
    setup({ pane: "restore" });
    expect(field().placeholder).toBe("XXXXX-XXXXX-XXXXX-XXXXX");
    expect(field().getAttribute("spellcheck")).toBe("false");
    expect(field().getAttribute("autocorrect")).toBe("off");
    fireEvent.change(field(), { target: { value: "abcde fghij01OIl" } });
    expect(field().value).toBe("ABCDE-FGHJ");
    expect(button("Sign in").disabled).toBe(true);
    fireEvent.change(field(), { target: { value: "ABCDE-FGHJkmnpqrstuv" } });
    expect(field().value).toBe("ABCDE-FGHJK-MNPQR-STUV");
    expect(button("Sign in").disabled).toBe(true);
    fireEvent.change(field(), { target: { value: "ABCDE-FGHJK-MNPQR-STUVw99" } });
    expect(field().value).toBe("ABCDE-FGHJK-MNPQR-STUVW");
    expect(button("Sign in").disabled).toBe(false);
  });

  it.each([
    [true, ""],
    [false, "ABCDE-FGHJK-MNPQR-STUVW"],
  ])("signing in that answers %s leaves the field %j", async (answer, left) => {
    const { host } = setup({ pane: "restore" }, { signIn: vi.fn(() => Promise.resolve(answer)) });
    fireEvent.change(field(), { target: { value: "abcdefghjkmnpqrstuvw" } });
    await act(async () => fireEvent.click(button("Sign in")));
    expect(host.signIn).toHaveBeenCalledExactlyOnceWith("ABCDE-FGHJK-MNPQR-STUVW");
    expect(field().value).toBe(left);
  });

  it("goes back to the gate, and says it is signing in while busy", () => {
    const { host, rerender } = setup({ pane: "restore" });
    fireEvent.click(button("Back"));
    expect(host.back).toHaveBeenCalledTimes(1);
    rerender({ busy: true });
    expect(button("Signing in…").disabled).toBe(true);
  });
});

describe("copying the new code", () => {
  it("reads Copied for 1800 ms", async () => {
    vi.useFakeTimers();
    const { host } = setup({ pane: "show_code", newCode: "ABCDE-FGHJK-MNPQR-STUVW" });
    await act(async () => fireEvent.click(button("Copy code")));
    expect(host.copyText).toHaveBeenCalledWith("ABCDE-FGHJK-MNPQR-STUVW");
    act(() => vi.advanceTimersByTime(1799));
    expect(button("Copied")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(button("Copy code")).toBeTruthy();
  });

  it("says so in the error line when the clipboard refuses", async () => {
    const { host } = setup(
      { pane: "show_code", newCode: "ABCDE-FGHJK-MNPQR-STUVW" },
      { copyText: vi.fn(() => Promise.reject(new Error("denied"))) },
    );
    await act(async () => fireEvent.click(button("Copy code")));
    expect(host.reportError).toHaveBeenCalledWith(
      "Couldn't copy. Select the code and copy it by hand.",
    );
    expect(button("Copy code")).toBeTruthy();
  });
});

describe("privacy switches", () => {
  const LABELS = [
    "Save app specific settings to cloud (eg. Advanced Stealth)",
    "Show me on the global leaderboard",
    "Let friends see my device profiles",
    "Let friends see what I named my profiles",
    "Let friends see what I named my rigs",
  ];
  const switches = () => screen.getAllByRole("switch") as HTMLButtonElement[];

  it("come in order with the identity's values and change one field each", () => {
    const { host } = setup({ pane: "show_code", newCode: "X", identity: IDENTITY });
    expect(text("All of these are yours to change later, under Profile.")).toBeTruthy();
    expect(switches().map((s) => s.getAttribute("aria-label"))).toEqual(LABELS);
    expect(switches().map((s) => s.getAttribute("aria-checked"))).toEqual([
      "false",
      "true",
      "true",
      "true",
      "false",
    ]);
    fireEvent.click(switches()[0]);
    expect(host.setPrivacy).toHaveBeenLastCalledWith("syncAppSettings", true);
    fireEvent.click(switches()[3]);
    expect(host.setPrivacy).toHaveBeenLastCalledWith("showProfileNames", false);
    expect(screen.getByText(/Off, a friend sees “Switch 2” or “Switch Go”/)).toBeTruthy();
  });

  it.each([
    [{ publishProfiles: false }, false, [false, false, false, true, true]],
    [{ publishProfiles: true }, false, [false, false, false, false, false]],
    [{ publishProfiles: true }, true, [true, true, true, true, true]],
  ])("with %j and busy %s are disabled as %j", (change, busy, disabled) => {
    setup({ pane: "show_code", newCode: "X", busy, identity: { ...IDENTITY, ...change } });
    expect(switches().map((s) => s.disabled)).toEqual(disabled);
  });
});

describe("signed in", () => {
  const signedIn: Partial<SocialState> = {
    pane: "signed_in",
    identity: IDENTITY,
    hasRecoveryCode: true,
  };
  const profile = { ...signedIn, tab: "profile" as const };

  it("switches between the social sections through the host", () => {
    const { host } = setup(signedIn);
    const nav = screen.getByRole("navigation", { name: "Social sections" });
    const tabs = within(nav).getAllByRole("tab");
    expect(tabs.map((t) => t.textContent)).toEqual(["Leaderboard", "Profile"]);
    expect(tabs[0].getAttribute("aria-selected")).toBe("true");
    const board = screen.getAllByRole("tabpanel")[0];
    expect(within(board).getByRole("tablist", { name: "Leaderboard scope" })).toBeTruthy();
    fireEvent.click(tabs[1]);
    expect(host.setTab).toHaveBeenCalledWith("profile");
    fireEvent.keyDown(tabs[0], { key: "ArrowRight" });
    expect(host.setTab).toHaveBeenLastCalledWith("profile");
  });

  it("shows the profile pane under the display name with its own sections", () => {
    setup({ ...profile, error: "Not signed in." });
    expect(screen.getByRole("heading", { name: "Quiet Otter 4411" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("Not signed in.");
    const sections = screen.getByRole("tablist", { name: "Profile sections" });
    const tabs = within(sections).getAllByRole("tab");
    expect(tabs.map((t) => t.textContent)).toEqual([
      "Account",
      "Rigs & Sync",
      "Friends",
      "Advanced",
    ]);
    expect(screen.getByRole("heading", { name: "Privacy" })).toBeTruthy();
    fireEvent.click(within(sections).getByRole("tab", { name: "Advanced" }));
    expect(text("remote pane")).toBeTruthy();
    expect(screen.queryByRole("heading", { name: "Privacy" })).toBeNull();
    fireEvent.keyDown(within(sections).getByRole("tab", { name: "Advanced" }), { key: "Home" });
    expect(screen.getByRole("heading", { name: "Privacy" })).toBeTruthy();
  });

  it("masks the recovery code until it is shown, and fetches it only then", async () => {
    const { host } = setup(profile);
    const code = () => screen.getByRole("status", { name: /Your recovery code/ });
    expect(code().textContent).toBe("•••••-•••••-•••••-•••••");
    expect(host.recoveryCode).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(button("Show")));
    expect(code().textContent).toBe("ABCDE-FGHJK-MNPQR-STUVW");
    fireEvent.click(button("Hide"));
    expect(code().textContent).toBe("•••••-•••••-•••••-•••••");
    expect(
      text("The only way back in on another phone. There's no email to reset it."),
    ).toBeTruthy();
  });

  it("copies the hidden code, and reports a refused copy", async () => {
    vi.useFakeTimers();
    const copyText = vi.fn(() => Promise.resolve());
    const { host } = setup(profile, { copyText });
    await act(async () => fireEvent.click(button("Copy")));
    expect(copyText).toHaveBeenCalledWith("ABCDE-FGHJK-MNPQR-STUVW");
    expect(button("Copied")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1800));
    expect(button("Copy")).toBeTruthy();
    copyText.mockRejectedValueOnce(new Error("denied"));
    await act(async () => fireEvent.click(button("Copy")));
    expect(host.reportError).toHaveBeenCalledWith("Couldn't copy. Select it and copy by hand.");
  });

  it("leaves the host's reason in place when the stored code could not be read", async () => {
    const recoveryCode = vi.fn(() =>
      Promise.reject(
        new Error("The system's secret store didn't answer. Unlock it and try again."),
      ),
    );
    const copyText = vi.fn(() => Promise.resolve());
    const { host } = setup(profile, { recoveryCode, copyText });
    await act(async () => fireEvent.click(button("Copy")));
    await act(async () => fireEvent.click(button("Show")));
    expect(recoveryCode).toHaveBeenCalledTimes(2);
    expect(copyText).not.toHaveBeenCalled();
    expect(host.reportError).not.toHaveBeenCalled();
    expect(screen.getByRole("status", { name: /Your recovery code/ }).textContent).toBe(
      "•••••-•••••-•••••-•••••",
    );
  });

  it("has no recovery code section without a stored code", () => {
    setup({ ...profile, hasRecoveryCode: false });
    expect(screen.queryByRole("heading", { name: "Recovery code" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Show" })).toBeNull();
  });

  it("signs out, and deletes only after the danger box is confirmed", async () => {
    let answer: (ok: boolean) => void = () => undefined;
    const deleteAccount = vi.fn(() => new Promise<boolean>((r) => (answer = r)));
    const { host } = setup(profile, { deleteAccount });
    fireEvent.click(button("Sign out this device"));
    expect(host.signOut).toHaveBeenCalledTimes(1);
    fireEvent.click(button("Delete my account"));
    const box = screen.getByRole("group", { name: "Delete my account" });
    expect(box.textContent).toMatch(
      /^This erases your profile, devices, stats, friends and leaderboard entries everywhere. It cannot be undone./,
    );
    fireEvent.click(within(box).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("group", { name: "Delete my account" })).toBeNull();
    expect(deleteAccount).not.toHaveBeenCalled();
    fireEvent.click(button("Delete my account"));
    fireEvent.click(button("Yes, delete everything"));
    expect(deleteAccount).toHaveBeenCalledTimes(1);
    expect(button("Deleting…").disabled).toBe(true);
    await act(async () => answer(false));
    expect(button("Yes, delete everything").disabled).toBe(false);
  });

  it("holds the account buttons while an action runs", () => {
    setup({ ...profile, busy: true });
    expect(button("Sign out this device").disabled).toBe(true);
    expect(button("Delete my account").disabled).toBe(true);
  });
});
