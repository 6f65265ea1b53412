// The demo page's script: reads the fields, computes in a worker through
// quorvanta/async (a new input aborts what is still running), prints as
// the evaluator does and plots the probability against r (or h, for the
// normal tail) on a canvas of the device's pixel ratio: the accurate
// family's values as the curve, the module's as a second series on demand.
import { bitPattern, shortestDecimal } from "../quorvanta.js";
import * as compute from "../quorvanta-async.js";

const $ = (id) => document.getElementById(id);
const fields = ["h", "k", "r"].map($);
const what = $("what"), log = $("log"), moduleSeries = $("module-series"), canvas = $("plot");
const result = $("result"), accurate = $("accurate"), message = $("message");
let logChosen = false; // the switch was set by hand

// The decimal separator of the page's language (a comma in German, French,
// Spanish...), which a number may use in place of the point.
const DECIMAL = (() => {
  try {
    return new Intl.NumberFormat().formatToParts(1.5).find((part) => part.type === "decimal")?.value ?? ".";
  } catch {
    return ".";
  }
})();

// The evaluator's spellings: a decimal number, inf, -inf or nan; with a
// decimal comma where the page's language writes one.
function parse(text) {
  let t = text.trim();
  if (DECIMAL === "," && !t.includes(".") && (t.match(/,/g) || []).length === 1) t = t.replace(",", ".");
  if (/^[+-]?(inf|infinity)$/i.test(t)) return t.startsWith("-") ? -Infinity : Infinity;
  if (/^[+-]?nan$/i.test(t)) return NaN;
  if (/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t)) return Number(t);
  return undefined;
}

// As the evaluator prints a result; a NaN's sign and bits are the engine's.
const printed = (p) => (Number.isNaN(p) ? "nan" : `${shortestDecimal(p)} ${bitPattern(p)}`);

// The printed value into an element: each number a token that does not
// break inside (a phone wraps between the decimal and its bits).
function show(element, prefix, p) {
  element.replaceChildren();
  if (prefix) element.append(prefix);
  printed(p).split(" ").forEach((token, i) => {
    if (i > 0) element.append(" ");
    const span = document.createElement("span");
    span.className = "token";
    span.textContent = token;
    element.append(span);
  });
}

const KINDS = {
  upper: { module: compute.bivnor, curve: compute.bivnorArray, exact: compute.bvnSf, exactCurve: compute.bvnSfArray,
    uses: 3, says: (h, k, r) => `P(X > ${h}, Y > ${k}) with correlation ${r}` },
  lower: { module: compute.bivnormCdf, curve: compute.bivnormCdfArray, exact: compute.bvnCdf,
    exactCurve: compute.bvnCdfArray, uses: 3, says: (h, k, r) => `P(X ≤ ${h}, Y ≤ ${k}) with correlation ${r}` },
  tail: { module: (h, k, r, o) => compute.alnorm(h, 1, o), curve: (x, k, r, o) => compute.alnormArray(x, 1, o),
    exact: (h, k, r, o) => compute.normSf(h, o), exactCurve: (x, k, r, o) => compute.normSfArray(x, o), uses: 1,
    says: (h) => `P(X > ${h})` },
};

const GRID = 400;
const axis = (kind) => (kind === "tail" ? { low: -8, high: 8, name: "h" } : { low: -1, high: 1, name: "r" });

let running = null; // the AbortController of the computation under way
let curve = null;   // what the plot shows: { xs, ps (accurate), modulePs, point, kind }

async function update() {
  running?.abort();
  const controller = new AbortController();
  running = controller;
  const signal = controller.signal;
  const kind = what.value;
  const chosen = KINDS[kind];
  fields.forEach((field, i) => { field.disabled = i >= chosen.uses; });
  const values = [];
  let bad = false;
  for (const field of fields) {
    const value = field.disabled ? 0 : parse(field.value);
    const error = $(`${field.id}-error`);
    field.setAttribute("aria-invalid", value === undefined ? "true" : "false");
    error.textContent = value !== undefined ? "" : field.value.trim() === "" ? "enter a number" : "not a number";
    bad ||= value === undefined;
    values.push(value);
  }
  message.className = "";
  if (bad) {
    result.textContent = accurate.textContent = "";
    message.textContent = "Enter a number in each field.";
    curve = null;
    draw();
    document.body.dataset.state = "invalid";
    return;
  }
  const [h, k, r] = values;
  remember(kind);
  document.body.dataset.state = "computing";
  message.className = "note";
  message.textContent = "computing…";
  try {
    const p = await chosen.module(h, k, r, { signal });
    show(result, "", p);
    const exact = await chosen.exact(h, k, r, { signal });
    show(accurate, "accurate family: ", exact);
    if (chosen.uses === 3 && Math.abs(r) > 1) {
      message.className = "";
      message.textContent = "|r| > 1 is not a correlation: -1 is the library's error value, not a probability.";
    } else if (Number.isNaN(p)) {
      message.className = "";
      message.textContent = "NaN: an argument is NaN, or a limit is infinite or too large for this correlation.";
    } else {
      message.textContent = chosen.says(h, k, r);
    }
    const { low, high } = axis(kind);
    const xs = Float64Array.from({ length: GRID + 1 }, (_, i) => low + (high - low) * (i / GRID));
    const along = (f) => (kind === "tail" ? f(xs, 0, 0, { signal }) : f(h, k, xs, { signal }));
    const ps = await along(chosen.exactCurve);
    const modulePs = await along(chosen.curve);
    curve = { xs, ps, modulePs, point: { x: kind === "tail" ? h : r, p: exact }, kind };
    // A log scale where the curve spans more than three decades.
    if (!logChosen) log.checked = largest(ps) > 1e3 * smallest(ps);
    draw();
    document.body.dataset.state = "done";
    document.body.dataset.ready = "true";
  } catch (error) {
    if (signal.aborted) return; // a newer input took over
    message.className = "";
    message.textContent = `Could not compute: ${error.message}`;
    document.body.dataset.state = "failed";
  }
}

function smallest(ps) {
  let low = Infinity;
  for (const p of ps) if (p > 0 && p < low) low = p;
  return low;
}

function largest(ps) {
  let high = 0;
  for (const p of ps) if (p <= 1 && p > high) high = p;
  return high;
}

// The address keeps the case, to share or bookmark.
function remember(kind) {
  try {
    const url = new URL(location.href);
    for (const field of fields) url.searchParams.set(field.id, field.value.trim());
    url.searchParams.set("what", kind);
    history.replaceState(null, "", url);
  } catch {
    // Not allowed for this page.
  }
}

function draw() {
  // The bitmap is the box's size in device pixels: sharp at any pixel ratio.
  const ratio = window.devicePixelRatio || 1;
  const box = canvas.getBoundingClientRect();
  canvas.width = Math.max(1, Math.round(box.width * ratio));
  canvas.height = Math.max(1, Math.round(box.height * ratio));
  const context = canvas.getContext("2d");
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  const width = box.width, height = box.height;
  const small = width < 420;
  const left = small ? 60 : 66, right = 10, top = 10, bottom = 38;
  context.fillStyle = "#fff";
  context.fillRect(0, 0, width, height);
  const kind = curve?.kind ?? what.value;
  const { low, high, name } = axis(kind);
  const logScale = log.checked && curve !== null;
  let floor = -12;
  if (logScale) floor = Math.max(-300, Math.min(-1, Math.floor(Math.log10(smallest(curve.ps)))));
  const yOf = (p) => (logScale ? (Math.log10(p) - floor) / -floor : p);
  const x = (v) => left + (v - low) / (high - low) * (width - left - right);
  const y = (t) => top + (1 - t) * (height - top - bottom);
  context.strokeStyle = "#bbb";
  context.fillStyle = "#333";
  context.font = `${small ? 11 : 12}px system-ui, sans-serif`;
  context.lineWidth = 1;
  context.beginPath();
  const ticks = logScale ? logTicks(floor) : [0, 0.25, 0.5, 0.75, 1].map((p) => [p, p.toFixed(2)]);
  context.textAlign = "right";
  for (const [p, label] of ticks) {
    context.moveTo(left, y(yOf(p)));
    context.lineTo(width - right, y(yOf(p)));
    context.fillText(label, left - 4, y(yOf(p)) + 4);
  }
  context.textAlign = "center";
  const steps = kind === "tail" ? [-8, -4, 0, 4, 8] : [-1, -0.5, 0, 0.5, 1];
  for (const v of steps) {
    context.moveTo(x(v), top);
    context.lineTo(x(v), height - bottom);
    context.fillText(String(v), x(v), height - bottom + 14);
  }
  context.stroke();
  // Axis titles.
  context.fillText(name, (left + width - right) / 2, height - 4);
  context.save();
  context.translate(12, (top + height - bottom) / 2);
  context.rotate(-Math.PI / 2);
  context.fillText(logScale ? "probability (log scale)" : "probability", 0, 0);
  context.restore();
  canvas.setAttribute("aria-label", `The probability against ${name}${logScale ? " on a log scale" : ""}` +
    (moduleSeries.checked ? ", with the module's values dashed" : ""));
  if (curve === null) return;
  const series = (ps, colour, dashes) => {
    context.strokeStyle = colour;
    context.lineWidth = 2;
    context.setLineDash(dashes);
    context.beginPath();
    let drawing = false;
    for (let i = 0; i < curve.xs.length; i++) {
      const p = ps[i];
      const visible = p >= 0 && p <= 1 && (!logScale || p > 0);
      if (!visible) { drawing = false; continue; }
      const t = Math.max(0, yOf(p));
      if (drawing) context.lineTo(x(curve.xs[i]), y(t)); else context.moveTo(x(curve.xs[i]), y(t));
      drawing = true;
    }
    context.stroke();
    context.setLineDash([]);
  };
  // The module's method under the true probabilities, dashed.
  if (moduleSeries.checked) series(curve.modulePs, "#e8710a", [6, 4]);
  series(curve.ps, "#0b57d0", []);
  const { x: at, p } = curve.point;
  if (at >= low && at <= high && p >= 0 && p <= 1 && (!logScale || p > 0)) {
    context.fillStyle = "#b00020";
    context.beginPath();
    context.arc(x(at), y(Math.max(0, yOf(p))), 4, 0, 2 * Math.PI);
    context.fill();
  }
}

function logTicks(floor) {
  const step = Math.max(1, Math.ceil(-floor / 5));
  const ticks = [];
  for (let e = 0; e >= floor; e -= step) ticks.push([10 ** e, e === 0 ? "1" : `1e${e}`]);
  return ticks;
}

const query = new URLSearchParams(location.search);
for (const field of fields) {
  if (query.has(field.id)) field.value = query.get(field.id);
  field.addEventListener("input", update);
}
if (KINDS[query.get("what")]) what.value = query.get("what");
what.addEventListener("change", update);
log.addEventListener("change", () => { logChosen = true; draw(); });
moduleSeries.addEventListener("change", draw);
new ResizeObserver(() => draw()).observe(canvas);
update();
