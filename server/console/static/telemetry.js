// Telemetry: records and completed levels per day, the funnel of the first
// levels with their median play time, and the newest crash reports.
"use strict";
(() => {
  const {el, api, table, time, show} = Console;
  const message = document.getElementById("message");
  const charts = [];

  function duration(seconds) {
    if (seconds === null) return "—";
    return seconds < 90 ? Math.round(seconds) + " s" : (seconds / 60).toFixed(1) + " min";
  }

  const whole = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5, 1e6];
  const dayAxis = {stroke: "#3a2e5c", space: 70, incrs: [86400, 2 * 86400, 7 * 86400, 14 * 86400, 30 * 86400],
    values: (u, splits) => splits.map(s => new Date(s * 1000).toISOString().slice(5, 10))};

  function chart(box, options, data) {
    const width = Math.max(280, box.clientWidth);
    const plot = new uPlot({width, height: 240, legend: {show: false}, ...options}, data, box);
    charts.push([plot, box]);
    return plot;
  }

  function draw(report) {
    for (const [plot] of charts.splice(0)) plot.destroy();
    document.getElementById("summary").textContent = Console.count(report.players, "player") + " since " + time(report.since);
    const days = report.days.map(d => Date.parse(d.day + "T00:00:00Z") / 1000);
    const completed = document.getElementById("completed");
    completed.replaceChildren();
    if (days.length) {
      chart(completed, {
        series: [{}, {label: "Levels completed", stroke: "#4fa8f7", fill: "rgba(79,168,247,0.18)", width: 2, points: {size: 7}}],
        axes: [dayAxis, {stroke: "#3a2e5c", incrs: whole}],
        scales: {x: {time: false, range: (u, min, max) => [min - 43200, max + 43200]},
                 y: {range: (u, min, max) => [0, Math.max(1, max * 1.15)]}},
      }, [days, report.days.map(d => d.levels_completed)]);
    } else {
      completed.append(el("p", {class: "muted"}, "No telemetry in this period."));
    }
    document.getElementById("days").replaceChildren(table(["Day", "#Records", "#Levels completed"],
      report.days.slice().reverse().map(d => [d.day, d.records, d.levels_completed])));

    const funnel = document.getElementById("funnel");
    funnel.replaceChildren();
    chart(funnel, {
      scales: {x: {time: false, range: [0.5, report.levels.length + 0.5]}, y: {range: (u, min, max) => [0, Math.max(1, max * 1.15)]}},
      series: [{}, {label: "Players", stroke: "#9b7bf2", fill: "rgba(155,123,242,0.45)",
        paths: uPlot.paths.bars({size: [0.7, 40]}), points: {show: false}}],
      axes: [{stroke: "#3a2e5c", label: "Level", incrs: whole}, {stroke: "#3a2e5c", incrs: whole}],
    }, [report.levels.map(l => l.level + 1), report.levels.map(l => l.players)]);
    document.getElementById("levels").replaceChildren(table(["#Level", "#Players reached", "#Completions timed", "#Median time"],
      report.levels.map(l => [l.level + 1, l.players, l.completions, duration(l.median_seconds)])));

    document.getElementById("crashes").replaceChildren(report.crashes.length
      ? el("div", {}, report.crashes.map(c => el("div", {class: "crash"},
          el("p", {}, el("strong", {}, time(c.at * 1000)), " · ", String(c.kind ?? ""), " ", String(c.signal ?? ""), " · ",
            String(c.reason ?? ""), " · version ", String(c.version ?? "?"), " · device ", el("code", {}, c.device)),
          el("pre", {}, Array.isArray(c.stack) ? c.stack.map(f => typeof f === "string" ? f : JSON.stringify(f)).join("\n")
                                               : JSON.stringify(c.stack, null, 2)))))
      : el("p", {class: "muted"}, "No crash reports in this period."));
  }

  async function load() {
    const days = document.querySelector("#range [name=days]").value;
    try { draw(await api("telemetry?days=" + days)); } catch (err) { show(message, err); }
  }
  document.querySelector("#range [name=days]").addEventListener("change", load);
  window.addEventListener("resize", () => {
    for (const [plot, box] of charts) plot.setSize({width: Math.max(280, box.clientWidth), height: 240});
  });
  load();
})();
