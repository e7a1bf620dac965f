import { describe, expect, it } from "vitest";
import type { HomeAssistantState } from "../contract/homeAssistant";
import {
  applyArgs,
  clearTextWarning,
  draftFrom,
  passwordNote,
  portForTls,
  statusText,
  switchedOffArgs,
  tlsShown,
} from "./homeAssistantForm";

const SAVED: HomeAssistantState = {
  enabled: true,
  host: "192.168.1.20",
  port: 1883,
  user: "ha",
  passwordSaved: true,
  tls: false,
  allowStart: false,
  status: { state: "connected", error: null },
};

describe("the Save", () => {
  it.each([
    ["keeps the saved password when none is typed", "", false, null],
    ["removes it when cleared", "", true, ""],
    ["replaces it with a typed one, cleared or not", "new", true, "new"],
  ])("%s", (_, password, clearPassword, sent) => {
    const draft = { ...draftFrom(SAVED), host: " broker.lan ", port: "8883" };
    expect(applyArgs({ ...draft, password, clearPassword }, true)).toEqual({
      enabled: true,
      host: "broker.lan",
      port: 8883,
      user: "ha",
      password: sent,
      tls: true,
    });
  });

  it("switching off keeps what is stored", () => {
    expect(switchedOffArgs(SAVED)).toEqual({
      enabled: false,
      host: "192.168.1.20",
      port: 1883,
      user: "ha",
      password: null,
      tls: false,
    });
  });
});

describe("TLS", () => {
  it.each([
    ["the user's choice wins", "mqtt.example.com", false, "public", false],
    ["the stored one for the stored address", "192.168.1.20", null, "public", true],
    ["on for a new public address", "mqtt.example.com", null, "public", true],
    ["off for a new private address", "10.0.0.2", null, "private", false],
    ["off while the host has not said", "mqtt.example.com", null, null, false],
  ] as const)("%s", (_, host, tls, kind, shown) => {
    const saved = { ...SAVED, tls: true };
    expect(tlsShown({ ...draftFrom(saved), host, tls }, saved, kind)).toBe(shown);
  });

  it.each([
    ["1883", true, "8883"],
    ["8883", false, "1883"],
    ["1884", true, "1884"],
    ["8883", true, "8883"],
  ])("port %s with TLS %s reads %s", (port, tls, moved) => {
    expect(portForTls(port, tls)).toBe(moved);
  });

  it.each([
    ["a saved password to a private address", true, "", false, "private", true],
    ["a typed password to a public address", false, "pw", false, "public", true],
    ["loopback never leaves the computer", true, "", false, "loopback", false],
    ["with TLS", true, "pw", true, "public", false],
    ["no password", false, "", false, "public", false],
  ] as const)("warns of %s: %s", (_, passwordSaved, password, tls, kind, warned) => {
    const saved = { ...SAVED, passwordSaved };
    const draft = { ...draftFrom(saved), password };
    expect(clearTextWarning(draft, saved, tls, kind) !== null).toBe(warned);
  });
});

describe("the texts", () => {
  it.each([
    [true, "", false, "A password is saved. Type a new one to replace it."],
    [true, "", true, "The saved password is removed on Save."],
    [true, "x", false, "Replaces the saved password on Save."],
    [false, "", false, "No password saved."],
    [false, "x", false, "Saved on Save."],
  ])("password saved %s, typed %j, cleared %s", (passwordSaved, password, clearPassword, note) => {
    const saved = { ...SAVED, passwordSaved };
    expect(passwordNote({ ...draftFrom(saved), password, clearPassword }, saved)).toBe(note);
  });

  it.each([
    [true, "connecting", null, "Connecting…"],
    [true, "connected", null, "Connected"],
    [
      true,
      "failed",
      "The broker refused the user name or password.",
      "The broker refused the user name or password.",
    ],
    [true, "failed", null, "Couldn't connect to the broker."],
    [false, "off", null, null],
    [false, "connected", null, null],
  ] as const)("on %s, %s: %j", (enabled, state, error, text) => {
    expect(statusText({ ...SAVED, enabled, status: { state, error } })).toBe(text);
  });
});
