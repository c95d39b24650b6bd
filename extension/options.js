// The settings page: the price service's address and the one-time pairing code.
"use strict";

const service = document.getElementById("service");
const code = document.getElementById("code");
const state = document.getElementById("state");
const paired = document.getElementById("paired");

async function ShowStatus() {
  const status = await chrome.runtime.sendMessage({ kind: "status" });
  service.value = status.service;
  paired.textContent = status.paired ? "已连接价格服务 " + status.service : "尚未连接价格服务";
}

document.getElementById("pairing").addEventListener("submit", async (event) => {
  event.preventDefault();
  state.textContent = "正在连接…";
  const answer = await chrome.runtime.sendMessage({
    kind: "pair", service: service.value.trim(), code: code.value.trim(),
  });
  state.textContent = answer.ok ? "连接成功, 打开商品页即可看到价格走势" : answer.message;
  if (answer.ok) code.value = "";
  await ShowStatus();
});

ShowStatus();
