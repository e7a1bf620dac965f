// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { CurveEditor, type CurveEditorProps } from "./CurveEditor";
import { openEditor, plotSpan, pointerDown, pointerMove, pointerUp } from "./editorState";
import { xOfTime, yOfTemp } from "./plotGeometry";

const WARNING = "Transition too fast — the device can only heat 10°F/s and cool 3°F/s.";

function setup(overrides: Partial<CurveEditorProps> = {}) {
  const props: CurveEditorProps = {
    connectionKey: 1,
    profile: 2,
    rigCurve: [],
    unit: "F",
    disabled: false,
    storedCurve: null,
    locks: {},
    onApply: vi.fn(),
    onWorkingCurveChange: vi.fn(),
    onLockChange: vi.fn(),
    onOpen: vi.fn(),
    ...overrides,
  };
  const view = render(<CurveEditor {...props} />);
  const rerender = (more: Partial<CurveEditorProps>) => {
    Object.assign(props, more);
    view.rerender(<CurveEditor {...props} />);
  };
  return { props, rerender, user: userEvent.setup() };
}

async function open(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole("button", { name: "Custom curve" }));
}

function pointNames() {
  return screen
    .getAllByRole("button", { name: /^Point \d/ })
    .map((b) => b.getAttribute("aria-label"));
}

afterEach(cleanup);

// jsdom has no PointerEvent; a mouse event with a pointer id serves the graph's handlers.
beforeAll(() => {
  if (typeof window.PointerEvent === "function") return;
  class PointerEventShim extends MouseEvent {
    pointerId: number;
    constructor(type: string, init: PointerEventInit = {}) {
      super(type, init);
      this.pointerId = init.pointerId ?? 1;
    }
  }
  window.PointerEvent = PointerEventShim as unknown as typeof PointerEvent;
});

describe("CurveEditor", () => {
  it("opens collapsed and shows the default curve when the rig and the store have none", async () => {
    const { props, user } = setup();
    expect(props.onOpen).toHaveBeenCalledTimes(1);
    const header = screen.getByRole("button", { name: "Custom curve" });
    expect(header).toHaveProperty("ariaExpanded", "false");
    expect(screen.queryByText("Plot max: 15s")).toBeNull();
    await open(user);
    expect(screen.getByText("Plot max: 15s")).toBeTruthy();
    expect(pointNames()).toEqual(["Point 1: 400°F @ Start", "Point 2: 450°F @ 15s"]);
  });

  it('adds 450 °F at 53 s with "+ Add point", keeps it and applies the curve', async () => {
    const { props, user } = setup();
    await open(user);
    await user.click(screen.getByRole("button", { name: "+ Add point" }));
    expect(pointNames()).toContain("Point 3: 450°F @ 53s");
    expect(screen.getByText("Plot max: 60s")).toBeTruthy();
    const added = [
      { tempF: 400, timeSecs: 0 },
      { tempF: 450, timeSecs: 15 },
      { tempF: 450, timeSecs: 53 },
    ];
    expect(props.onWorkingCurveChange).toHaveBeenLastCalledWith(added);
    await user.click(screen.getByRole("button", { name: "Apply to device" }));
    expect(props.onApply).toHaveBeenCalledWith(added);
  });

  it("flags a rig curve that breaks a rate until the point is typed back within it", async () => {
    const { props, user } = setup({
      rigCurve: [
        { tempF: 400, timeSecs: 0 },
        { tempF: 600, timeSecs: 10 },
      ],
    });
    await open(user);
    expect(screen.getByRole("alert").textContent).toBe(WARNING);
    const apply = screen.getByRole("button", { name: "Apply to device" });
    expect(apply).toHaveProperty("disabled", true);
    expect(apply.getAttribute("title")).toBe("Fix rate violations before applying");

    await user.click(screen.getByRole("button", { name: "Point 2: 600°F @ 10s" }));
    const temp = screen.getByRole("textbox", { name: "Temp (°F)" });
    await user.clear(temp);
    await user.type(temp, "650{Enter}");
    expect(pointNames()).toContain("Point 2: 500°F @ 10s");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(apply).toHaveProperty("disabled", false);
    expect(props.onWorkingCurveChange).toHaveBeenLastCalledWith([
      { tempF: 400, timeSecs: 0 },
      { tempF: 500, timeSecs: 10 },
    ]);
  });

  it("with the shape locked offers unlocking and no adding or removing", async () => {
    const { props, user } = setup({
      locks: { "2": true },
      storedCurve: [
        { tempF: 400, timeSecs: 0 },
        { tempF: 420, timeSecs: 5 },
        { tempF: 450, timeSecs: 15 },
      ],
    });
    await open(user);
    // The first point starts selected: its edit line holds the lock toggle.
    expect(screen.getByRole("button", { name: "Lock shape" })).toHaveProperty(
      "ariaPressed",
      "true",
    );
    await user.click(screen.getByRole("button", { name: "Point 1: 400°F @ Start" }));
    const add = screen.getByRole("button", { name: "+ Add point" });
    expect(add).toHaveProperty("disabled", true);
    expect(add.getAttribute("title")).toBe("Unlock the curve shape to add points");
    expect(screen.queryByRole("button", { name: "Remove point" })).toBeNull();
    expect(screen.getAllByRole("img", { name: "Curve shape is locked" })).toHaveLength(2);

    await user.click(screen.getByRole("button", { name: "Curve shape locked: tap to unlock" }));
    expect(props.onLockChange).toHaveBeenCalledWith(2, false);
  });

  it("removes a point, but never below two", async () => {
    const { user } = setup({
      storedCurve: [
        { tempF: 400, timeSecs: 0 },
        { tempF: 420, timeSecs: 5 },
        { tempF: 450, timeSecs: 15 },
      ],
    });
    await open(user);
    const removes = () => screen.getAllByRole("button", { name: "Remove point" });
    await user.click(removes()[0]);
    expect(pointNames()).toEqual(["Point 1: 400°F @ Start", "Point 2: 450°F @ 15s"]);
    expect(removes()[0]).toHaveProperty("disabled", true);
  });

  it("shows temperatures in °C to the half degree and reads typed °C", async () => {
    const { user } = setup({ unit: "C" });
    await open(user);
    expect(pointNames()).toEqual(["Point 1: 204.5°C @ Start", "Point 2: 232°C @ 15s"]);
    await user.click(screen.getByRole("button", { name: "Point 2: 232°C @ 15s" }));
    const temp = screen.getByRole("textbox", { name: "Temp (°C)" });
    await user.clear(temp);
    await user.type(temp, "240,5");
    await user.tab();
    expect(pointNames()).toContain("Point 2: 240.5°C @ 15s");
  });

  it("takes a new rig curve while nothing is edited and starts over on a new profile", async () => {
    const { rerender, user } = setup();
    await open(user);
    rerender({
      rigCurve: [
        { tempF: 420, timeSecs: 0 },
        { tempF: 480, timeSecs: 30 },
      ],
    });
    expect(pointNames()).toEqual(["Point 1: 420°F @ Start", "Point 2: 480°F @ 30s"]);
    await user.click(screen.getByRole("button", { name: "+ Add point" }));
    rerender({
      rigCurve: [
        { tempF: 500, timeSecs: 0 },
        { tempF: 520, timeSecs: 20 },
      ],
    });
    expect(pointNames()).toHaveLength(3);
    rerender({ profile: 3 });
    expect(pointNames()).toEqual(["Point 1: 500°F @ Start", "Point 2: 520°F @ 20s"]);
  });

  it("stays editable while the rig heats, with only Apply held back", async () => {
    const { user } = setup({ applyLocked: true });
    await open(user);
    await user.click(screen.getByRole("button", { name: "+ Add point" }));
    expect(pointNames()).toHaveLength(3);
    expect(screen.getByRole("button", { name: "Apply to device" })).toHaveProperty(
      "disabled",
      true,
    );
  });

  it("drags a node with the pointer and ignores the pointer when disabled", async () => {
    const { rerender, user } = setup({
      storedCurve: [
        { tempF: 400, timeSecs: 0 },
        { tempF: 450, timeSecs: 15 },
        { tempF: 450, timeSecs: 30 },
      ],
    });
    await open(user);
    const graph = screen.getByRole("img", { name: "Curve graph" });
    // Without layout the graph's drawing units are client pixels: node 2 sits at (160, 84).
    // Dragged to the top it stops where its neighbours' rates allow.
    fireEvent.pointerDown(graph, { clientX: 160, clientY: 84, button: 0, pointerId: 1 });
    fireEvent.pointerMove(graph, { clientX: 160, clientY: 0, pointerId: 1 });
    fireEvent.pointerUp(graph, { clientX: 160, clientY: 0, pointerId: 1 });
    expect(pointNames()).toContain("Point 2: 495°F @ 15s");

    rerender({ disabled: true });
    fireEvent.pointerDown(graph, { clientX: 160, clientY: 68, button: 0, pointerId: 2 });
    fireEvent.pointerMove(graph, { clientX: 160, clientY: 120, pointerId: 2 });
    expect(pointNames()).toContain("Point 2: 495°F @ 15s");
    expect(
      within(screen.getByRole("region", { name: "Custom curve" })).getByRole("button", {
        name: "Apply to device",
      }),
    ).toHaveProperty("disabled", true);
  });

  describe("while a node is dragged", () => {
    const stored = [
      { tempF: 400, timeSecs: 0 },
      { tempF: 450, timeSecs: 15 },
      { tempF: 450, timeSecs: 30 },
    ];
    // Without layout the graph's drawing units are client pixels: node 2 sits at (160, 84).
    const press = { clientX: 160, clientY: 84, button: 0, pointerId: 1 };
    const secondNode = () =>
      screen.getByRole("img", { name: "Curve graph" }).querySelectorAll("g[data-node]")[1]
        .lastElementChild!;
    const drawn = () => ({
      cx: secondNode().getAttribute("cx"),
      cy: secondNode().getAttribute("cy"),
      name: pointNames()[1],
      temp: (screen.getByRole("textbox", { name: "Temp (°F)" }) as HTMLInputElement).value,
    });

    it("draws every move at once and keeps the model's curve on release", async () => {
      const { props, rerender, user } = setup({ storedCurve: stored });
      await open(user);
      const graph = screen.getByRole("img", { name: "Curve graph" });
      let model = pointerDown(openEditor([], stored), { x: 160, y: 84 }, false, 0);
      fireEvent.pointerDown(graph, press);
      for (const [x, y] of [
        [160, 60],
        [150, 40],
        [175, 110],
        [168, 70],
      ]) {
        fireEvent.pointerMove(graph, { clientX: x, clientY: y, pointerId: 1 });
        model = pointerMove(model, { x, y }, 0);
        const p = model.curve[1];
        expect(drawn()).toEqual({
          cx: String(xOfTime(p.timeSecs, plotSpan(model))),
          cy: String(yOfTemp(p.tempF)),
          name: `Point 2: ${p.tempF}°F @ ${p.timeSecs}s`,
          temp: String(p.tempF),
        });
      }
      // A render in the middle of the drag shows it as it is.
      const during = drawn();
      rerender({ unit: "F" });
      expect(drawn()).toEqual(during);
      expect(props.onWorkingCurveChange).not.toHaveBeenCalled();

      fireEvent.pointerUp(graph, { clientX: 168, clientY: 70, pointerId: 1 });
      expect(props.onWorkingCurveChange).toHaveBeenLastCalledWith(pointerUp(model, 0).curve);
      expect(drawn()).toEqual(during);
    });

    it("leaves the page as it was when the node is put back where it started", async () => {
      const { props, user } = setup({ storedCurve: stored });
      await open(user);
      const graph = screen.getByRole("img", { name: "Curve graph" });
      fireEvent.pointerDown(graph, press);
      const before = drawn();
      fireEvent.pointerMove(graph, { clientX: 160, clientY: 30, pointerId: 1 });
      expect(drawn()).not.toEqual(before);
      fireEvent.pointerMove(graph, { clientX: 160, clientY: 84, pointerId: 1 });
      fireEvent.pointerUp(graph, { clientX: 160, clientY: 84, pointerId: 1 });
      expect(drawn()).toEqual(before);
      expect(props.onWorkingCurveChange).not.toHaveBeenCalled();
    });
  });
});
