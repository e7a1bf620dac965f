// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BrokerHostKind, HomeAssistantState } from "../contract/homeAssistant";
import { HomeAssistantSection } from "./HomeAssistantSection";

afterEach(cleanup);

const OFF: HomeAssistantState = {
  enabled: false,
  host: "",
  port: 1883,
  user: "",
  passwordSaved: false,
  tls: false,
  allowStart: false,
  status: { state: "off", error: null },
};

// The host's check, as it answers the inputs these cases type.
const SCHEME = 'Enter the address without "mqtt://" in front.';
const PORT = "The port is a whole number from 1 to 65535.";
const check = (host: string, port: string) =>
  Promise.resolve({
    ...(host.startsWith("mqtt://") ? { host: SCHEME } : {}),
    ...(port === "99999" ? { port: PORT } : {}),
  });

// The host's answer for where an address points, as these cases need it.
const hostKind = (host: string): Promise<BrokerHostKind> =>
  Promise.resolve(
    host === "127.0.0.1"
      ? "loopback"
      : /^(192\.168\.|broker\.lan$)/.test(host)
        ? "private"
        : "public",
  );

function setup(
  saved: HomeAssistantState,
  apply = vi.fn((args: { password: string | null }) =>
    Promise.resolve({ ...saved, passwordSaved: saved.passwordSaved || !!args.password }),
  ),
  allowStart = vi.fn((allowed: boolean) => Promise.resolve({ ...saved, allowStart: allowed })),
) {
  const view = render(
    <HomeAssistantSection
      saved={saved}
      onApply={apply}
      onCheck={check}
      onHostKind={hostKind}
      onAllowStart={allowStart}
    />,
  );
  return { apply, allowStart, view };
}

const byRole = (role: string, name: string) => screen.getByRole(role, { name });
const type = (name: string, value: string) =>
  fireEvent.change(byRole("textbox", name), { target: { value } });

describe("HomeAssistantSection", () => {
  it("shows only its switch while off, and the broker's boxes once it is on", () => {
    setup(OFF);
    expect(byRole("switch", "Show this rig in Home Assistant").getAttribute("aria-checked")).toBe(
      "false",
    );
    expect(screen.queryByRole("textbox", { name: "Broker address" })).toBeNull();
    fireEvent.click(byRole("switch", "Show this rig in Home Assistant"));
    expect(byRole("textbox", "Port")).toHaveProperty("value", "1883");
    expect(screen.getByLabelText("Password")).toHaveProperty("type", "password");
    expect(byRole("status", "").textContent).toBe("Not connected: Save to connect.");
  });

  it("a Save with a bad address says why at the box, focuses it and sends nothing", async () => {
    const { apply } = setup(OFF);
    fireEvent.click(byRole("switch", "Show this rig in Home Assistant"));
    type("Broker address", "mqtt://broker");
    type("Port", "99999");
    await act(async () => fireEvent.click(byRole("button", "Save and connect")));
    const host = byRole("textbox", "Broker address");
    expect(host.getAttribute("aria-invalid")).toBe("true");
    expect(host.getAttribute("aria-describedby")).toBeTruthy();
    expect(document.getElementById(host.getAttribute("aria-describedby")!)?.textContent).toBe(
      'Enter the address without "mqtt://" in front.',
    );
    expect(screen.getByText("The port is a whole number from 1 to 65535.")).toBeTruthy();
    expect(document.activeElement).toBe(host);
    expect(apply).not.toHaveBeenCalled();
  });

  it("a good Save hands the settings on, and the host's refusal shows", async () => {
    const apply = vi.fn(() =>
      Promise.reject<HomeAssistantState>(new Error("The secret store is locked.")),
    );
    setup(OFF, apply);
    fireEvent.click(byRole("switch", "Show this rig in Home Assistant"));
    type("Broker address", "broker.lan");
    type("User name", "ha");
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    await act(async () => fireEvent.click(byRole("button", "Save and connect")));
    expect(apply).toHaveBeenCalledWith({
      enabled: true,
      host: "broker.lan",
      port: 1883,
      user: "ha",
      password: "pw",
      tls: false,
    });
    expect(screen.getByRole("alert").textContent).toBe("The secret store is locked.");
  });

  it("a saved password can be cleared, and switching off applies at once", async () => {
    const saved: HomeAssistantState = {
      ...OFF,
      enabled: true,
      host: "broker.lan",
      passwordSaved: true,
      status: { state: "failed", error: "The broker refused the user name or password." },
    };
    const { apply } = setup(saved);
    expect(screen.getByRole("status").textContent).toBe(
      "The broker refused the user name or password.",
    );
    expect(screen.getByText("A password is saved. Type a new one to replace it.")).toBeTruthy();
    fireEvent.click(byRole("button", "Clear saved password"));
    expect(screen.getByText("The saved password is removed on Save.")).toBeTruthy();
    await act(async () => fireEvent.click(byRole("button", "Save and connect")));
    expect(apply).toHaveBeenLastCalledWith(expect.objectContaining({ password: "" }));

    // A password typed again is saved and leaves the box, though nothing stored changed.
    const box = screen.getByLabelText("Password") as HTMLInputElement;
    fireEvent.change(box, { target: { value: "again" } });
    await act(async () => fireEvent.click(byRole("button", "Save and connect")));
    expect(apply).toHaveBeenLastCalledWith(expect.objectContaining({ password: "again" }));
    expect(box.value).toBe("");
    expect(screen.getByText("A password is saved. Type a new one to replace it.")).toBeTruthy();
    await act(async () => fireEvent.click(byRole("switch", "Show this rig in Home Assistant")));
    expect(apply).toHaveBeenLastCalledWith({
      enabled: false,
      host: "broker.lan",
      port: 1883,
      user: "",
      password: null,
      tls: false,
    });
  });

  it("starting sessions from Home Assistant is a switch of its own, applied at once", async () => {
    const saved: HomeAssistantState = { ...OFF, enabled: true, host: "broker.lan" };
    const { allowStart, apply } = setup(saved);
    const start = byRole("switch", "Let Home Assistant start sessions");
    expect(start.getAttribute("aria-checked")).toBe("false");
    await act(async () => fireEvent.click(start));
    expect(allowStart).toHaveBeenCalledWith(true);
    expect(apply).not.toHaveBeenCalled();
    cleanup();
    setup(OFF);
    expect(screen.queryByRole("switch", { name: "Let Home Assistant start sessions" })).toBeNull();
  });

  it("the start switch, turned on before the first Save, keeps what is typed", async () => {
    const { allowStart, view } = setup(OFF);
    fireEvent.click(byRole("switch", "Show this rig in Home Assistant"));
    type("Broker address", "broker.lan");
    await act(async () => fireEvent.click(byRole("switch", "Let Home Assistant start sessions")));
    expect(allowStart).toHaveBeenCalledWith(true);
    view.rerender(
      <HomeAssistantSection
        saved={{ ...OFF, allowStart: true }}
        onApply={vi.fn()}
        onCheck={check}
        onHostKind={hostKind}
        onAllowStart={allowStart}
      />,
    );
    expect(byRole("switch", "Let Home Assistant start sessions").getAttribute("aria-checked")).toBe(
      "true",
    );
    expect(byRole("textbox", "Broker address")).toHaveProperty("value", "broker.lan");
  });

  it("TLS is on for a public address, moves the port, and a password in clear is said", async () => {
    const { apply } = setup(OFF);
    fireEvent.click(byRole("switch", "Show this rig in Home Assistant"));
    const tls = () => byRole("switch", "Use TLS").getAttribute("aria-checked");
    await act(async () => type("Broker address", "192.168.1.20"));
    expect(tls()).toBe("false");
    await act(async () => type("Broker address", "mqtt.example.com"));
    expect(tls()).toBe("true");
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    const warning = /the password crosses the network in clear/;
    expect(screen.queryByText(warning)).toBeNull();

    fireEvent.click(byRole("switch", "Use TLS"));
    expect(tls()).toBe("false");
    expect(screen.getByText(warning)).toBeTruthy();
    await act(async () => type("Broker address", "127.0.0.1"));
    expect(screen.queryByText(warning)).toBeNull();
    expect(tls()).toBe("false");

    fireEvent.click(byRole("switch", "Use TLS"));
    expect(byRole("textbox", "Port")).toHaveProperty("value", "8883");
    await act(async () => fireEvent.click(byRole("button", "Save and connect")));
    expect(apply).toHaveBeenLastCalledWith(expect.objectContaining({ tls: true, port: 8883 }));
  });
});
