// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RemoteState } from "../contract/remote";
import type { SocialState } from "../contract/social";
import { invoke } from "../host/bridge";
import { getPageState, updatePageState } from "../host/store";
import { SocialLayer } from "./SocialLayer";

vi.mock("../host/bridge", () => ({ invoke: vi.fn(), listen: vi.fn(() => () => undefined) }));

const SIGNED_IN: SocialState = {
  pane: "signed_in",
  busy: false,
  error: null,
  newCode: null,
  identity: {
    userId: "u1",
    displayName: "Quiet Otter 4411",
    friendCode: "K7P2M9QX",
    showOnGlobal: false,
    publishProfiles: false,
    showDeviceNames: false,
    showProfileNames: false,
    syncAppSettings: false,
    hasApprovedName: false,
  },
  tab: "profile",
  hasRecoveryCode: false,
};

const REMOTE = { ack: false, keys: [], activity: [], limit: 500 } as unknown as RemoteState;

const ANSWERS: Record<string, unknown> = {
  social_get_state: SIGNED_IN,
  remote_pane_open: { ...REMOTE, localCalls: 7 },
};

afterEach(() => {
  cleanup();
  vi.mocked(invoke).mockReset();
  updatePageState({ social: null, remote: null });
});

describe("SocialLayer", () => {
  it("asks for the view's state, and the Advanced tab opens and closes the remote pane", async () => {
    vi.mocked(invoke).mockImplementation((name: string) => Promise.resolve(ANSWERS[name] ?? null));
    const onClose = vi.fn();
    await act(async () => render(<SocialLayer onClose={onClose} />));
    expect(invoke).toHaveBeenCalledWith("social_get_state");
    expect(screen.getByRole("heading", { name: "Quiet Otter 4411" })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("tab", { name: "Advanced" })));
    expect(invoke).toHaveBeenCalledWith("remote_pane_open");
    expect(getPageState().remote?.localCalls).toBe(7);
    expect(screen.getByText("7 / ∞")).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox", { name: /I understand/ }));
    expect(invoke).toHaveBeenCalledWith("remote_set_ack", { on: true });
    await act(async () => fireEvent.click(screen.getByRole("tab", { name: "Account" })));
    expect(invoke).toHaveBeenCalledWith("remote_pane_close");
    fireEvent.click(screen.getByRole("button", { name: "Back to controller" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
