-- The sample news table of the demo. SITE stands for the local site's address.
CREATE TABLE t_news (
  id BIGINT NOT NULL PRIMARY KEY,
  url VARCHAR(1024) NOT NULL DEFAULT '',
  brief TEXT NULL,
  status VARCHAR(16) NOT NULL DEFAULT 'Pending',
  content MEDIUMTEXT NULL,
  created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP
) DEFAULT CHARSET = utf8mb4;

INSERT INTO t_news (id, url, brief, status, content) VALUES
(1, '', NULL, 'Pending', '国家气象部门今天发布消息，今年入冬以来全国平均气温较常年同期偏高一点二摄氏度，北方大部分地区降水偏少。专家提醒，偏暖的冬季并不意味着没有寒潮，元旦前后仍可能出现大范围降温，各地应提前做好防寒保暖和道路除冰准备，农业部门也应注意冬小麦的墒情变化。'),
(2, '', NULL, 'Pending', 'The city library will stay open until midnight during the exam season, the library board announced on Tuesday. The extended hours start next week and run for a month. Extra study rooms will be opened on the second floor, and the cafe will serve hot drinks until closing time. Students need to show a valid card after nine in the evening.'),
(3, 'SITE/articles/river.html', NULL, 'Pending', '滨江步道'),
(4, 'SITE/articles/harbour.html', NULL, 'Pending', NULL),
(5, 'SITE/old-address', NULL, 'Pending', ''),
(6, 'SITE/articles/short.html', NULL, 'Pending', 'photo'),
(7, 'SITE/articles/missing.html', NULL, 'Pending', ''),
(8, 'http://127.0.0.1:9/unreachable', NULL, 'Pending', 'short text'),
(9, 'SITE/articles/tech.html', NULL, 'Pending', ''),
(10, '', 'an old brief', 'Pending', '本市今年新增公共充电桩三千余个，覆盖全部街道和主要商圈。交通部门表示，新建充电站普遍支持快充，车主通过手机即可查询空闲车位、预约充电并在线支付。明年还将在老旧小区试点共享充电设施，解决居民夜间充电难的问题，同时对充电价格实行分时段管理，引导错峰充电。'),
(11, 'SITE/articles/river.html', '一条早已生成的摘要。', 'Activated', ''),
(12, 'SITE/articles/short.html', '', 'Deactivated', 'photo');
