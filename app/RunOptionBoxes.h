#pragma once
// The settings row's boxes that make a run's options: read by the search at
// each tick, read and written by the settings file.
class QCheckBox;
class QSpinBox;

struct RunOptionBoxes
{
    QSpinBox *speed = nullptr;     // 速度[秒]
    QCheckBox *dedupe = nullptr;   // 去重
    QSpinBox *pageLimit = nullptr; // 页数
    QCheckBox *autosave = nullptr; // 自动存盘
    QCheckBox *complete = nullptr; // 全面识别
};
