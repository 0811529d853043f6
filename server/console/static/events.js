// Live events: define one, see each with its state and the leaderboards of
// its current run, end one.
"use strict";
(() => {
  const {el, api, table, time, show, form} = Console;
  const message = document.getElementById("message");

  function hours(ms) { return ms % 86400000 === 0 ? ms / 86400000 + " d" : Math.round(ms / 360000) / 10 + " h"; }

  function facts(pairs) {
    return el("dl", {class: "facts"}, pairs.map(([k, v]) => el("div", {}, el("dt", {}, k), el("dd", {}, v))));
  }

  function board(b) {
    return el("div", {},
      el("p", {class: "muted"}, "Bracket ", el("code", {}, b.id), " · ", Console.count(b.members, "player")),
      table(["Rank", "Player", "#Score"], b.rows.map((r, i) => [i + 1, r.name || r.pid, r.score])));
  }

  function prizes(clientData) {
    const p = (clientData && clientData.prizes) || {};
    const ranks = Object.keys(p).sort((a, b) => a - b);
    if (!ranks.length) return "none";
    return ranks.map(r => "#" + (Number(r) + 1) + ": " + Object.entries(p[r]).map(([f, n]) => n + " " + f).join(", ")).join(" · ");
  }

  function eventCard(e) {
    const end = e.state === "ended" || e.state === "over" ? null :
      el("button", {class: "danger", type: "button", onclick: async () => {
        if (!confirm("End " + e.eid + " now?")) return;
        try { await api("events/end", {eid: e.eid}); show(message, null, "Ended " + e.eid); load(); }
        catch (err) { show(message, err); }
      }}, "End now");
    return el("section", {class: "card event", "data-eid": e.eid},
      el("h2", {}, e.eid, " ", el("span", {class: "pill " + e.state}, e.state)),
      facts([["Run", e.iteration], ["Starts", time(e.run_start)], ["Ends", time(e.run_end)],
        ["Repeats", e.looping ? "every " + hours(e.duration + e.delay) : "no"], ["Bracket size", e.bracket_size],
        ["Puzzles", (e.client_data && e.client_data.puzzleType) || "any"], ["Prizes", prizes(e.client_data)]]),
      e.boards.length ? el("div", {class: "boards"}, e.boards.map(board)) : el("p", {class: "muted"}, "No scores in this run yet."),
      end ? el("div", {class: "actions"}, end) : null);
  }

  async function load() {
    const box = document.getElementById("events");
    try {
      const data = await api("events");
      box.replaceChildren(...(data.events.length ? data.events.map(eventCard) : [el("p", {class: "muted"}, "No events yet.")]));
    } catch (err) { show(message, err); }
  }

  document.getElementById("define").addEventListener("submit", async ev => {
    ev.preventDefault();
    const v = form(ev.target);
    const body = {eid: v.eid, start: v.start || "now", duration: v.duration, delay: v.delay || "0", looping: v.looping,
      bracket_size: Number(v.bracket_size), puzzle_type: v.puzzle_type,
      prizes: v.prizes.split("\n").map(s => s.trim()).filter(Boolean)};
    try { await api("events", body); show(message, null, "Saved " + v.eid); load(); }
    catch (err) { show(message, err); }
  });
  load();
})();
