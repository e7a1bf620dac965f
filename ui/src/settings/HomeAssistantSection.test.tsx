// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { HomeAssistantState } from "../contract/homeAssistant";
import { HomeAssistantSection } from "./HomeAssistantSection";

afterEach(cleanup);

const OFF: HomeAssistantState = {
  enabled: false,
  host: "",
  port: 1883,
  user: "",
  passwordSaved: false,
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

function setup(
  saved: HomeAssistantState,
  apply = vi.fn((args: { password: string | null }) =>
    Promise.resolve({ ...saved, passwordSaved: saved.passwordSaved || !!args.password }),
  ),
) {
  const view = render(<HomeAssistantSection saved={saved} onApply={apply} onCheck={check} />);
  return { apply, view };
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
    });
  });
});
