// The item's price history as a small step chart: each price holds until the next point, the
// last one until now; the lowest price is marked.
"use strict";

globalThis.Prixolo = globalThis.Prixolo || {};

(function (Prixolo) {
  const SVG = "http://www.w3.org/2000/svg";

  function Element(name, attributes) {
    const element = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
    return element;
  }

  // Steps of [time ms, price yuan or null] from the service's points, oldest first.
  function Steps(points) {
    return points.map((point) => [Date.parse(point.at), point.price === null ? null : Number(point.price)]);
  }

  Prixolo.PriceChart = function (points, width, height, now) {
    const svg = Element("svg", { width, height, viewBox: `0 0 ${width} ${height}`, role: "img" });
    const steps = Steps(points).filter((step) => !Number.isNaN(step[0]));
    const prices = steps.map((step) => step[1]).filter((price) => price !== null);
    if (prices.length === 0) return svg;
    const start = steps[0][0];
    const end = Math.max(now, steps[steps.length - 1][0] + 1);
    const low = Math.min(...prices);
    const high = Math.max(...prices);
    const margin = 6;
    const x = (t) => margin + ((t - start) / (end - start)) * (width - 2 * margin);
    const y = (p) =>
      high === low ? height / 2 : margin + ((high - p) / (high - low)) * (height - 2 * margin);
    let path = "";
    steps.forEach((step, index) => {
      if (step[1] === null) return;
      const until = index + 1 < steps.length ? steps[index + 1][0] : end;
      path += `M${x(step[0]).toFixed(1)},${y(step[1]).toFixed(1)}H${x(until).toFixed(1)}`;
      const next = steps[index + 1];
      if (next && next[1] !== null) path += `V${y(next[1]).toFixed(1)}`;
    });
    svg.append(Element("path", { d: path, fill: "none", stroke: "#1f6fd1", "stroke-width": 2 }));
    const lowest = steps.find((step) => step[1] === low);
    svg.append(Element("circle", { cx: x(lowest[0]), cy: y(low), r: 3.5, fill: "#16a34a" }));
    return svg;
  };
})(globalThis.Prixolo);
